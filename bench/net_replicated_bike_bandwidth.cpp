// What one client receives for one bike-like networked object over ENet on loopback, for 10 s
// at 30 network ticks per second: while it moves (six replicated floats change every tick and
// the transform moves and turns), while it stands still, and what sending its whole state every
// tick would cost.
//
// The object carries the bike's kind of replicated state: a controller (4 floats, the rider's
// name, the last chat line), suspension (2 floats), status, trick, lights, siren, sound and
// workshop flags, and four piece groups of two paintable pieces each (an index per group, two
// colours per piece). Only the six floats and the transform change. The full-state figure covers
// all of it; bytes_per_second_full_moving_part is the raw cost of only the six floats and the pose.
//
// bytes_per_second_*: packet payloads the client's transport hands over (the per-connection
// counters). wire_bytes_per_second_*: whole UDP datagrams, ENet's headers, acknowledgements and
// keep-alives included. ENet's clock is driven by the simulated time, so keep-alives happen as
// often as they would in a real 10 s.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "net/NetworkTransport.h"
#include "net/protocol/Framing.h"
#include "net/protocol/TransformSample.h"
#include "net/protocol/VariableDeltaMessage.h"

using namespace engine;
using net::NetworkVariable;

namespace {

struct ControllerState : net::NetworkBehaviour {
    NetworkVariable<float> customLeanAxis{this, "customLeanAxis"};
    NetworkVariable<float> rawCustomAccelerationAxis{this, "rawCustomAccelerationAxis"};
    NetworkVariable<float> pickUpSpeed{this, "pickUpSpeed"};
    NetworkVariable<float> deltaAngularVelocity{this, "deltaAngularVelocity"};
    NetworkVariable<net::FixedString32> playerName{this, "playerName", net::FixedString32("Guest")};
    NetworkVariable<net::FixedString512> message{this, "message", net::FixedString512("alguém na praça?")};
};
struct SuspensionState : net::NetworkBehaviour {
    NetworkVariable<float> fSuspensionElevation{this, "fSuspensionElevation"};
    NetworkVariable<float> rSuspensionAngle{this, "rSuspensionAngle"};
};
struct FlagsState : net::NetworkBehaviour {  // status, trick, lights, siren, sound, workshop, delivery
    NetworkVariable<bool> dislodged{this, "dislodged"};
    NetworkVariable<int32_t> active{this, "Active", -1};
    NetworkVariable<bool> piscaAlerta{this, "piscaAlerta"}, left{this, "left"}, right{this, "right"},
        luzDeFreio{this, "luzDeFreio"}, sirenActive{this, "sirenActive"}, isFPressed{this, "isFPressed"},
        isCPressed{this, "isCPressed"}, temp{this, "temp"}, isOnShop{this, "isOnShop"},
        isOnDelivery{this, "isOnDelivery"};
};
struct PieceGroup : net::NetworkBehaviour {
    NetworkVariable<int32_t> active{this, "active"};
};
struct Piece : net::NetworkBehaviour {
    NetworkVariable<Color> primary{this, "primary", Color::white()};
    NetworkVariable<Color> secondary{this, "secondary", Color(0.8f, 0.1f, 0.1f, 1)};
};

void BuildBike(GameObject& root) {
    root.AddComponent<ControllerState>();
    root.AddComponent<SuspensionState>();
    root.AddComponent<FlagsState>();
    root.AddComponent<net::NetworkTransform>();
    for (int g = 0; g < 4; ++g) {
        auto* group = GameObject::Create("Group", root.transform());
        group->AddComponent<PieceGroup>();
        for (int p = 0; p < 2; ++p) GameObject::Create("Piece", group->transform())->AddComponent<Piece>();
    }
}

struct Game {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    net::NetworkManager* manager = nullptr;
    net::NetworkTransport* transport = nullptr;
    explicit Game(uint16_t port) {
        Engine::Scope scope(*engine);
        auto* go = GameObject::Create("Network");
        transport = go->AddComponent<net::NetworkTransport>();
        transport->SetConnectionData("127.0.0.1", port);
        manager = go->AddComponent<net::NetworkManager>();
        manager->RegisterTemplate(1, Template{"Bike", BuildBike});
    }
    ~Game() { engine.reset(); }
};

// The payload of sending every variable and the raw pose each tick, framed as the deltas are.
size_t FullStateBytesPerTick(const net::NetworkObject& o) {
    std::vector<uint8_t> packet, body;
    net::ByteWriter w(body);
    net::VariableDeltaMessage{o.NetworkObjectId(), {}}.WriteHeader(w);
    for (const auto& ref : o.behaviours()) {
        const net::NetworkBehaviour* b = ref.get();
        if (!b || b->variables().empty()) continue;
        uint64_t all = b->variables().size() >= 64 ? ~0ull : (1ull << b->variables().size()) - 1;
        net::VariableDeltaMessage::WriteGroupHeader(w, b->behaviourIndex(), all);
        for (const auto* v : b->variables()) v->WriteFull(w);
    }
    net::AppendFramed(packet, net::MessageKind::VariableDelta, body);
    // Pose: object id, flags, 3 + 4 raw floats.
    return packet.size() + net::VarSize(o.NetworkObjectId()) + 1 + 28;
}

// The same for only what moves: the six floats and the raw pose.
size_t MovingPartBytesPerTick(const net::NetworkObject& o) {
    std::vector<uint8_t> packet, body;
    net::ByteWriter w(body);
    net::VariableDeltaMessage{o.NetworkObjectId(), {}}.WriteHeader(w);
    net::VariableDeltaMessage::WriteGroupHeader(w, 0, 0b1111);  // the controller's four floats
    net::VariableDeltaMessage::WriteGroupHeader(w, 1, 0b11);    // the suspension's two
    for (int i = 0; i < 6; ++i) w.F32(0);
    net::AppendFramed(packet, net::MessageKind::VariableDelta, body);
    return packet.size() + net::VarSize(o.NetworkObjectId()) + 1 + 28;
}

}  // namespace

static void BM_ReplicatedBikeBandwidth(benchmark::State& state) {
    const float dt = 1.0f / 30.0f;   // one network tick per frame
    const int framesPerPhase = 300;  // 10 s
    double simulated = 0;
    auto frame = [&](Game& host, Game& client) {
        simulated += dt;
        enet_time_set(static_cast<uint32_t>(simulated * 1000.0));
        host.engine->Frame(dt);
        client.engine->Frame(dt);
    };
    double moving = 0, rest = 0, full = 0, fullMovingPart = 0, wireMoving = 0, wireRest = 0;
    for (auto _ : state) {
        Game host(0);
        {
            Engine::Scope scope(*host.engine);
            host.manager->StartHost();
        }
        Game client(host.transport->boundPort());
        {
            Engine::Scope scope(*client.engine);
            client.manager->StartClient();
        }
        GameObject* bike;
        {
            Engine::Scope scope(*host.engine);
            bike = Instantiate(*host.manager->FindTemplate(1), Vector3(40, 0, 0), Quaternion::identity());
            bike->GetComponent<net::NetworkObject>()->Spawn();
        }
        for (int i = 0; i < 30; ++i) frame(host, client);  // connect, spawn
        auto* c = bike->GetComponent<ControllerState>();
        auto* s = bike->GetComponent<SuspensionState>();
        double t = 0;
        auto drive = [&] {
            t += dt;
            Engine::Scope scope(*host.engine);
            // A 40 m circle at 15 m/s, leaning into it, with the rider working the controls.
            float a = static_cast<float>(t * 15.0 / 40.0);
            bike->transform()->SetPositionAndRotation(
                Vector3(40 * std::cos(a), 0.3f * std::sin(3 * a), 40 * std::sin(a)),
                Quaternion::Euler(2 * std::sin(5 * a), -a * Mathf::Rad2Deg, 15 + 3 * std::sin(2 * a)));
            c->customLeanAxis = 0.6f + 0.3f * std::sin(static_cast<float>(t * 1.3));
            c->rawCustomAccelerationAxis = 0.8f + 0.2f * std::sin(static_cast<float>(t * 0.7));
            c->pickUpSpeed = 0.5f + 0.4f * std::sin(static_cast<float>(t * 0.5));
            c->deltaAngularVelocity = 45.0f + 3.0f * std::sin(static_cast<float>(t * 2.1));
            s->fSuspensionElevation = 0.02f * std::sin(static_cast<float>(t * 8.0));
            s->rSuspensionAngle = 3.0f * std::sin(static_cast<float>(t * 5.0));
        };
        auto received = [&] { return client.manager->GetConnectionStats(0).bytesReceived; };
        auto wire = [&] { return client.transport->wireTotals().bytesReceived; };

        uint64_t b0 = received(), w0 = wire();
        for (int i = 0; i < framesPerPhase; ++i) {
            drive();
            frame(host, client);
        }
        moving = (received() - b0) / 10.0;
        wireMoving = (wire() - w0) / 10.0;
        full = FullStateBytesPerTick(*bike->GetComponent<net::NetworkObject>()) * 30.0;
        fullMovingPart = MovingPartBytesPerTick(*bike->GetComponent<net::NetworkObject>()) * 30.0;

        for (int i = 0; i < 30; ++i) frame(host, client);  // the rest message goes out
        b0 = received();
        w0 = wire();
        for (int i = 0; i < framesPerPhase; ++i) frame(host, client);
        rest = (received() - b0) / 10.0;
        wireRest = (wire() - w0) / 10.0;
    }
    state.counters["bytes_per_second_moving"] = moving;
    state.counters["bytes_per_second_rest"] = rest;
    state.counters["bytes_per_second_full_state"] = full;
    state.counters["full_state_over_moving"] = moving > 0 ? full / moving : 0;
    state.counters["bytes_per_second_full_moving_part"] = fullMovingPart;
    state.counters["wire_bytes_per_second_moving"] = wireMoving;
    state.counters["wire_bytes_per_second_rest"] = wireRest;
}
BENCHMARK(BM_ReplicatedBikeBandwidth)->Iterations(1)->Unit(benchmark::kMillisecond);
