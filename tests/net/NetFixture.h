#pragma once
// A host and clients, each its own engine with its own manager, talking over ENet on
// 127.0.0.1 with an ephemeral port. Frames are stepped in turn with a fixed frame time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "net/NetworkTransport.h"
#include "net/transport/LossyTransport.h"

namespace nettest {

using namespace engine;
using net::ClientId;
using net::FixedString32;
using net::FixedString512;
using net::NetworkVariable;
using net::ServerCall;
using net::ServerCallParams;

// Default stream precision keeps six significant digits: 0.1f gives 0.1 and 1234567 gives
// 1.23457e+06. Expected texts in tests must use this form.
inline std::string Fmt(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
}
inline std::string Fmt(int32_t v) {
    return std::to_string(v);
}
// Without this overload a bool would be promoted to int32_t and show up as 1 or 0.
inline std::string Fmt(bool v) {
    return v ? "true" : "false";
}
inline std::string Fmt(Vector3 v) {
    return "(" + Fmt(v.x) + "," + Fmt(v.y) + "," + Fmt(v.z) + ")";
}
inline std::string Fmt(Quaternion q) {
    return "(" + Fmt(q.x) + "," + Fmt(q.y) + "," + Fmt(q.z) + "," + Fmt(q.w) + ")";
}
inline std::string Fmt(Color c) {
    return "(" + Fmt(c.r) + "," + Fmt(c.g) + "," + Fmt(c.b) + "," + Fmt(c.a) + ")";
}
template <size_t N>
std::string Fmt(const net::FixedString<N>& s) {
    return "'" + s.str() + "'";
}

// A networked component with one variable of every replicable type and two server calls; it
// writes every change notification and every call it runs into its journals.
class Probe : public net::NetworkBehaviour {
public:
    // Declaration order matters: the raw messages in HostileTest address variables by position,
    // with gear as bit 1 and playerName as bit 6.
    NetworkVariable<float> speed{this, "speed", 0.0f};
    NetworkVariable<int32_t> gear{this, "gear", 0};
    NetworkVariable<bool> lights{this, "lights", false};
    NetworkVariable<Vector3> target{this, "target"};
    NetworkVariable<Quaternion> aim{this, "aim", Quaternion::identity()};
    NetworkVariable<Color> paint{this, "paint", Color::white()};
    NetworkVariable<FixedString32> playerName{this, "playerName"};
    NetworkVariable<FixedString512> message{this, "message"};

    // The sender comes from the network layer, apart from the player id that the caller passes as
    // an argument.
    struct Call {
        std::string what;
        ClientId sender;
    };
    ServerCall<uint64_t, int32_t, int32_t> spawnPlayer{
        this, 3411413528u, "SpawnPlayer",
        [this](const ServerCallParams& p, uint64_t player, int32_t moto, int32_t spawner) {
            calls.push_back({"SpawnPlayer " + std::to_string(player) + " " + Fmt(moto) + " " + Fmt(spawner),
                             p.senderClientId});
        }};
    ServerCall<Vector3, Quaternion, int32_t> spawnRagdoll{
        this, 1471296173u, "SpawnRagdoll",
        [this](const ServerCallParams& p, Vector3 at, Quaternion rot, int32_t id) {
            calls.push_back({"SpawnRagdoll " + Fmt(at) + " " + Fmt(rot) + " " + Fmt(id), p.senderClientId});
        }};

    // Entries read like "gear 0->5", in the order the notifications came.
    std::vector<std::string> changes;
    std::vector<Call> calls;
    int spawnedCalls = 0, despawnedCalls = 0;

    void Awake() override {
        Watch(speed);
        Watch(gear);
        Watch(lights);
        Watch(target);
        Watch(aim);
        Watch(paint);
        Watch(playerName);
        Watch(message);
    }
    void OnNetworkSpawn() override { ++spawnedCalls; }
    void OnNetworkDespawn() override { ++despawnedCalls; }

private:
    // The listener refers to both v and this, which end together because v is a member of this
    // Probe. A variable that Awake does not pass in here leaves no trace in changes.
    template <class T>
    void Watch(NetworkVariable<T>& v) {
        v.OnValueChanged.AddListener([this, &v](T previous, T current) {
            changes.push_back(v.name() + " " + Fmt(previous) + "->" + Fmt(current));
        });
    }
};

constexpr uint32_t kPlayerTemplate = 1;  // Probe + NetworkTransform, every client's player object
constexpr uint32_t kPropTemplate = 2;    // Probe + NetworkTransform, spawned by tests

// One game: an engine with the manager object.
struct Game {
    // Without the explicit reset in the destructor, events would be destroyed before the engine,
    // because members go in reverse order of declaration.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    net::NetworkManager* manager = nullptr;
    net::NetworkTransport* transport = nullptr;
    std::vector<std::string> events;  // the manager's callbacks, in order
    ~Game() { engine.reset(); }       // its teardown still raises callbacks that write `events`

    // Makes this game's engine the current one until fn returns. The result comes back by value
    // even when fn yields a reference.
    template <class Fn>
    auto In(Fn&& fn) {
        Engine::Scope scope(*engine);
        return fn();
    }
    // Null when this game has no player object for the id, so it also tells whether a peer has
    // seen another one leave.
    Probe* PlayerOf(ClientId id) const {
        auto* o = manager->GetPlayerObject(id);
        return o ? o->gameObject()->GetComponent<Probe>() : nullptr;
    }
    std::vector<Probe*> Probes() const {
        std::vector<Probe*> out;
        for (auto* o : manager->SpawnedObjects())
            if (auto* p = o->gameObject()->GetComponent<Probe>()) out.push_back(p);
        return out;
    }
    Probe* ProbeById(uint64_t id) const {
        auto* o = manager->GetSpawnedObject(id);
        return o ? o->gameObject()->GetComponent<Probe>() : nullptr;
    }
};

// The order sets the component index: Probe is 0, which the raw variable deltas rely on.
inline void BuildProbe(GameObject& root) {
    root.AddComponent<Probe>();
    root.AddComponent<net::NetworkTransform>();
}

class NetFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;
    std::vector<std::unique_ptr<Game>> games;
    std::function<std::unique_ptr<net::Transport>(std::unique_ptr<net::Transport>)>
        wrap;                                                  // applied to every game
    std::function<std::unique_ptr<net::Transport>()> factory;  // builds every game's transport, when set

    Game& NewGame(const std::string& name) {
        games.push_back(std::make_unique<Game>());
        Game& g = *games.back();
        g.In([&] {
            auto* go = GameObject::Create(name);
            g.transport = go->AddComponent<net::NetworkTransport>();
            g.transport->SetConnectionData("127.0.0.1", 0);
            g.transport->disconnectTimeoutMs = 1000;
            g.transport->connectTimeoutMs = 1000;
            if (wrap) g.transport->wrapTransport = wrap;
            if (factory) g.transport->transportFactory = factory;
            g.manager = go->AddComponent<net::NetworkManager>();
            g.manager->RegisterTemplate(kPlayerTemplate, Template{"Player", BuildProbe});
            g.manager->RegisterTemplate(kPropTemplate, Template{"Prop", BuildProbe});
            g.manager->playerTemplateId = kPlayerTemplate;
            auto* ev = &g.events;
            g.manager->OnServerStarted.AddListener([ev] { ev->push_back("server started"); });
            g.manager->OnClientStarted.AddListener([ev] { ev->push_back("client started"); });
            g.manager->OnServerStopped.AddListener(
                [ev](bool host) { ev->push_back(Str("server stopped ", host)); });
            g.manager->OnClientStopped.AddListener(
                [ev](bool host) { ev->push_back(Str("client stopped ", host)); });
            g.manager->OnClientConnectedCallback.AddListener(
                [ev](ClientId id) { ev->push_back(Str("connected ", id)); });
            g.manager->OnClientDisconnectCallback.AddListener(
                [ev](ClientId id) { ev->push_back(Str("disconnected ", id)); });
        });
        return g;
    }

    Game& StartHost() {
        Game& h = NewGame("HostNetwork");
        EXPECT_TRUE(h.In([&] { return h.manager->StartHost(); }));
        return h;
    }
    // Starts a client against the first game (the host) and steps until it is connected.
    Game& JoinClient() {
        Game& c = NewGame("ClientNetwork");
        // The host asked for port 0, so the real number is known only from its bound socket.
        uint16_t port = games.front()->transport->boundPort();
        c.transport->SetConnectionData("127.0.0.1", port);
        EXPECT_TRUE(c.In([&] { return c.manager->StartClient(); }));
        EXPECT_TRUE(StepUntil([&] { return c.manager->IsConnectedClient(); }));
        return c;
    }

    // The host was created first and runs first in each round, so what a client sends in one round
    // is handled by the host in the next at the earliest.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& g : games) g->engine->Frame(kDt);
    }
    // Steps until `done` holds (true) or the frame budget runs out (false).
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 300) {
        // The condition is tested before each step and once more after the last, so one that
        // already holds costs no frames. The default 300 frames are 5 s of game time, not of real
        // time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // Enough frames for a tick to go out and arrive (and be passed on by the host).
    void Settle() { Step(8); }
};

}  // namespace nettest
