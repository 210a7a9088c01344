// libFuzzer target for the message decoder: a hostile peer feeds arbitrary packets to a real
// session (the host's, or a client's), over the in-memory transport.
//
// Input: the first byte picks the victim (bit 0: 0 = a host receiving from a client, 1 = a
// client receiving from its server); then packets, each a header byte (bit 0: channel, bit 1:
// unreliable), a length byte and that many bytes.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DMOTO_FUZZ=ON
//   cmake --build build-fuzz --target net_fuzz_decoder
//   mkdir -p fuzz-out && build-fuzz/bin/net_fuzz_decoder -max_total_time=60 fuzz-out net/fuzz/corpus
//
// net/fuzz/corpus holds a few well-formed inputs (a change, a call and samples sent to a host; a
// spawn, change and despawn sent to a client) from which the fuzzer reaches the deep decoders.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Engine.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "net/NetworkTransport.h"
#include "net/protocol/Framing.h"
#include "net/protocol/WelcomeMessage.h"
#include "net/transport/MemoryTransport.h"

namespace {

using namespace engine;

// One variable of every type and a call, so that every decoder is reachable.
class Target : public net::NetworkBehaviour {
public:
    net::NetworkVariable<float> f{this, "f"};
    net::NetworkVariable<int32_t> i{this, "i"};
    net::NetworkVariable<bool> b{this, "b"};
    net::NetworkVariable<Vector3> v{this, "v"};
    net::NetworkVariable<Quaternion> q{this, "q", Quaternion::identity()};
    net::NetworkVariable<Color> c{this, "c"};
    net::NetworkVariable<net::FixedString32> s{this, "s"};
    net::NetworkVariable<net::FixedString512> m{this, "m"};
    net::ServerCall<uint64_t, int32_t, Vector3, Quaternion, net::FixedString32> call{
        this, 1, "Call",
        [](const net::ServerCallParams&, uint64_t, int32_t, Vector3, Quaternion, net::FixedString32) {}};
};

net::NetworkManager* MakeManager(const std::shared_ptr<net::MemoryNetwork>& network) {
    auto* go = GameObject::Create("Network");
    auto* t = go->AddComponent<net::NetworkTransport>();
    t->transportFactory = [network] { return std::make_unique<net::MemoryTransport>(network); };
    auto* m = go->AddComponent<net::NetworkManager>();
    m->malformedMessageLimit = 1 << 30;  // keep listening to the attacker
    Template tpl{"Target", [](GameObject& root) {
                     root.AddComponent<Target>();
                     root.AddComponent<net::NetworkTransform>();
                 }};
    m->RegisterTemplate(1, tpl);
    m->RegisterTemplate(2, tpl);
    m->playerTemplateId = 1;
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    LogCapture quiet;
    auto network = std::make_shared<net::MemoryNetwork>();
    Engine engine;
    Engine::Scope scope(engine);
    net::NetworkManager* victim = MakeManager(network);
    net::MemoryTransport attacker(network);
    bool clientVictim = data[0] & 1;
    net::ConnectionId to;
    if (clientVictim) {
        attacker.StartServer();
        victim->StartClient();
        engine.Frame(1.0f / 60);
        to = 1;
        std::vector<uint8_t> body, packet;
        net::ByteWriter w(body);
        net::WelcomeMessage{3, 30}.Write(w);
        net::AppendFramed(packet, net::MessageKind::Welcome, body);
        attacker.Send(to, 0, net::Delivery::Reliable, packet);
    } else {
        victim->StartHost();
        attacker.StartClient();
        to = attacker.serverConnection();
    }
    engine.Frame(1.0f / 60);
    size_t pos = 1;
    while (pos + 2 <= size) {
        uint8_t header = data[pos], len = data[pos + 1];
        pos += 2;
        size_t n = std::min<size_t>(len, size - pos);
        attacker.Send(to, header & 1, (header & 2) ? net::Delivery::Unreliable : net::Delivery::Reliable,
                      std::span<const uint8_t>(data + pos, n));
        pos += n;
        engine.Frame(1.0f / 60);
    }
    engine.Frame(1.0f / 60);
    return 0;
}
