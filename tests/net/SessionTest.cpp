// Starting, connecting, player objects, callbacks and stopping, with a host and two clients.
#include <chrono>
#include <thread>

#include "NetFixture.h"

namespace nettest {
namespace {

using SessionTest = NetFixture;

// JoinClient returns only once its client is connected, so join order fixes the ids: the host is
// 0, `a` is 1 and `b` is 2. The references stay valid while `games` grows because the vector holds
// pointers to the games.
TEST_F(SessionTest, EveryPeerGetsEveryPlayerObject) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    // JoinClient waits for the connection alone, not for player objects, and `a` still has to
    // learn of `b`, who joined after it. Three probes means one player object per peer.
    ASSERT_TRUE(StepUntil([&] { return a.Probes().size() == 3 && b.Probes().size() == 3; }));

    EXPECT_EQ(host.manager->LocalClientId(), 0u);
    EXPECT_EQ(a.manager->LocalClientId(), 1u);
    EXPECT_EQ(b.manager->LocalClientId(), 2u);
    EXPECT_EQ(host.manager->ConnectedClientsIds(), (std::vector<ClientId>{0, 1, 2}));
    EXPECT_EQ(host.events, (std::vector<std::string>{"server started", "client started", "connected 0",
                                                     "connected 1", "connected 2"}));
    // A client is told of its own connection only: `b` joined later, yet `a` logs no "connected
    // 2".
    EXPECT_EQ(a.events, (std::vector<std::string>{"client started", "connected 1"}));

    // The host comes first so that ASSERT_NE has checked each of its player objects before the id
    // comparison below dereferences them for the clients.
    for (Game* g : {&host, &a, &b}) {
        for (ClientId id : {0, 1, 2}) {
            Probe* p = g->PlayerOf(id);
            ASSERT_NE(p, nullptr) << "client " << id << " has no player object on peer "
                                  << g->manager->LocalClientId();
            EXPECT_EQ(p->OwnerClientId(), id);
            EXPECT_EQ(p->IsOwner(), id == g->manager->LocalClientId());
            EXPECT_EQ(p->IsLocalPlayer(), id == g->manager->LocalClientId());
            EXPECT_EQ(p->spawnedCalls, 1);
            // Same object on every peer: the same network id.
            EXPECT_EQ(p->NetworkObjectId(), host.PlayerOf(id)->NetworkObjectId());
        }
    }
}

TEST_F(SessionTest, CountersTrackEachConnection) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    // Client 1 owns this player object, so the write is accepted and gives the counters traffic
    // beyond the connection itself.
    a.In([&] { a.PlayerOf(1)->message = FixedString512("hello"); });
    Settle();
    // Stats are looked up by the id of the other end: the host asks for client 1, the client asks
    // for 0, the host.
    net::ConnectionStats atHost = host.manager->GetConnectionStats(1);
    net::ConnectionStats atClient = a.manager->GetConnectionStats(0);
    EXPECT_GT(atHost.packetsSent, 0u);
    EXPECT_GT(atHost.packetsReceived, 0u);
    // Everything sent reliably has arrived on loopback: each end counts the other's sends.
    EXPECT_EQ(atHost.bytesSent, atClient.bytesReceived);
    EXPECT_EQ(atClient.bytesSent, atHost.bytesReceived);
    EXPECT_EQ(atClient.packetsSent, atHost.packetsReceived);
}

TEST_F(SessionTest, HostShutdownStopsTheClients) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    Settle();
    host.In([&] { host.manager->Shutdown(); });
    ASSERT_TRUE(StepUntil([&] { return !a.manager->IsListening() && !b.manager->IsListening(); }));
    for (Game* c : {&a, &b}) {
        // Stepping back two entries is valid because a joined client has already logged its start
        // and its connection.
        std::vector<std::string> tail(c->events.end() - 2, c->events.end());
        // The number after "stopped" is the callback's `host` flag, 0 for a plain client and 1 for
        // a host, while "disconnected" carries the client's own id.
        EXPECT_EQ(tail,
                  (std::vector<std::string>{Str("disconnected ", c == &a ? 1 : 2), "client stopped 0"}));
    }
    // A host stops its client half before its server half, the reverse of the order in which they
    // started.
    std::vector<std::string> hostTail(host.events.end() - 2, host.events.end());
    EXPECT_EQ(hostTail, (std::vector<std::string>{"client stopped 1", "server stopped 1"}));
    Step();
    // The copies the network made are gone everywhere.
    for (Game* g : {&host, &a, &b}) EXPECT_EQ(g->engine->FindObjectsOfType<Probe>(true).size(), 0u);
}

TEST_F(SessionTest, DestroyingTheManagerShutsDown) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    // Nothing calls Shutdown here; destroying the object has to produce the same stop events.
    // `a.manager` must not be used after this, so the later checks read `a.events` and the host.
    a.In([&] { Destroy(a.manager->gameObject()); });
    Step();
    EXPECT_EQ(a.events.back(), "client stopped 0");
    // The host learns of the departure over the network, so this takes some frames. The one id
    // left is the host's own.
    ASSERT_TRUE(StepUntil([&] { return host.manager->ConnectedClientsIds().size() == 1; }));
    EXPECT_EQ(host.events.back(), "disconnected 1");
    EXPECT_EQ(host.PlayerOf(1), nullptr);  // a leaving client's objects leave with it
    host.In([&] { Destroy(host.manager->gameObject()); });
    Step();
    EXPECT_EQ(host.events.back(), "server stopped 1");
}

TEST_F(SessionTest, TheServerPutsOneClientOut) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    Settle();
    // Neither the host's own client nor one that is not connected can be put out.
    EXPECT_FALSE(host.In([&] { return host.manager->DisconnectClient(0); }));
    EXPECT_FALSE(host.In([&] { return host.manager->DisconnectClient(7); }));
    // Client 2 is connected, but only the server may put a client out, so the same call fails on
    // `a`.
    EXPECT_FALSE(a.In([&] { return a.manager->DisconnectClient(2); }));
    ASSERT_TRUE(host.In([&] { return host.manager->DisconnectClient(1); }));
    // The event and the removal of the player object are checked before any Step: on the host,
    // both happen inside DisconnectClient. The peers need frames to notice.
    EXPECT_EQ(host.events.back(), "disconnected 1");
    EXPECT_EQ(host.PlayerOf(1), nullptr);  // its objects leave with it
    ASSERT_TRUE(StepUntil([&] { return !a.manager->IsListening() && b.PlayerOf(1) == nullptr; }));
    EXPECT_EQ(a.manager->lastDisconnectReason(), static_cast<uint32_t>(net::DisconnectReason::Refused));
    EXPECT_TRUE(b.manager->IsConnectedClient());
    // Ids are not renumbered when a client leaves: `b` remains 2.
    EXPECT_EQ(host.manager->ConnectedClientsIds(), (std::vector<ClientId>{0, 2}));
}

TEST_F(SessionTest, ClientThatCannotConnectStops) {
    Game& c = NewGame("Lonely");
    c.transport->SetConnectionData("127.0.0.1", 1);  // nobody listens on port 1
    c.transport->connectTimeoutMs = 200;
    // StartClient reports only that the attempt began, so it succeeds even here; the failure
    // arrives later through the callbacks.
    ASSERT_TRUE(c.In([&] { return c.manager->StartClient(); }));
    // ENet retries its connect for the timeout; real time must pass.
    bool stopped = false;
    // 200 rounds of at least 5 ms allow a full second of real time, well over the 200 ms connect
    // timeout, and the loop ends early once the client stops.
    for (int i = 0; i < 200 && !stopped; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopped = !c.manager->IsListening();
    }
    EXPECT_TRUE(stopped);
    // No "connected" entry appears, and the disconnect carries 0 because this client never
    // received an id.
    EXPECT_EQ(c.events, (std::vector<std::string>{"client started", "disconnected 0", "client stopped 0"}));
}

TEST_F(SessionTest, ServerSpawnsAndDespawnsObjects) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    // The network id is what leaves the lambda, since it finds the object on every peer, whereas a
    // pointer is good only within the host's engine.
    uint64_t id = host.In([&] {
        GameObject* go =
            Instantiate(*host.manager->FindTemplate(kPropTemplate), Vector3(1, 2, 3), Quaternion::identity());
        go->GetComponent<Probe>()->gear = 7;  // set up before spawning
        EXPECT_TRUE(go->GetComponent<net::NetworkObject>()->SpawnWithOwnership(1));
        return go->GetComponent<net::NetworkObject>()->NetworkObjectId();
    });
    ASSERT_TRUE(StepUntil([&] { return a.ProbeById(id) != nullptr; }));
    Probe* copy = a.ProbeById(id);
    // Ownership went to client 1, but this is a prop and not its player object, so IsOwner and
    // IsLocalPlayer differ.
    EXPECT_TRUE(copy->IsOwner());
    EXPECT_FALSE(copy->IsLocalPlayer());
    EXPECT_EQ(copy->gear.value(), 7);
    EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
    EXPECT_TRUE(copy->changes.empty());  // initial values raise nothing

    host.In([&] { host.manager->GetSpawnedObject(id)->Despawn(); });
    // From here `copy` may point to a destroyed object, so the remaining checks go through the
    // manager and the engine.
    ASSERT_TRUE(StepUntil([&] { return a.ProbeById(id) == nullptr; }));
    Step();
    // This searches the engine rather than the manager's spawned list, so it would also catch a
    // copy that was unlisted but never destroyed.
    EXPECT_EQ(a.engine->FindObjectsOfType<Probe>().size(), 2u);  // the two player objects
}

TEST_F(SessionTest, SpawningNeedsARegisteredTemplateAndTheServer) {
    Game& host = StartHost();
    Game& a = JoinClient();
    LogCapture log;
    // The host may spawn, so the refusal here comes from the object alone: it was assembled by
    // hand and not from a template.
    host.In([&] {
        auto* go = GameObject::Create("Loose");
        go->AddComponent<Probe>();
        EXPECT_FALSE(go->AddComponent<net::NetworkObject>()->Spawn());
    });
    EXPECT_TRUE(log.HasError("not built from a registered template"));
    // The reverse case: the template is registered, so the refusal comes from `a` being a client.
    a.In([&] {
        GameObject* go = Instantiate(*a.manager->FindTemplate(kPropTemplate));
        EXPECT_FALSE(go->GetComponent<net::NetworkObject>()->Spawn());
    });
    EXPECT_TRUE(log.HasError("only a running server or host spawns objects"));
}

}  // namespace
}  // namespace nettest
