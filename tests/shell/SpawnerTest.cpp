// PlayerSpawner between a host and a client: each gets the bike it asks for as its player
// object; the server refuses a call for another client, and a bike or spawn index out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/multiplayer/PlayerSpawner.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransport.h"

namespace shelltest {
namespace {

using namespace engine;

// Runs a host and a client in one process, each with its own engine, joined over loopback.
// Engine::Scope picks the engine that static calls such as GameObject::Create act on, so the
// helpers enter a peer's scope before building or stepping it. The host must be created first,
// since a client reads its port from the first peer. Calls between peers need frames on both
// sides, so the tests step all peers before they check the host's spawned objects. Both peers read
// the same preference store.
constexpr uint32_t kSpawner = 100, kBikeA = 101, kBikeB = 102;

struct Peer {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    net::NetworkManager* manager = nullptr;
    // Like manager, a plain pointer to a component that lives in this peer's engine; it must not
    // be used after the engine is gone.
    net::NetworkTransport* transport = nullptr;
};

struct SpawnerTest : ::testing::Test {
    // Held by pointer so that the Peer& returned by NewPeer stays valid when a later peer makes
    // the vector grow.
    std::vector<std::unique_ptr<Peer>> peers;

    void SetUp() override { PlayerPrefs::Open(":memory:"); }
    void TearDown() override {
        // The engines go first, while the preference store they may read is still open.
        peers.clear();
        PlayerPrefs::Close();
    }
    static Template Bike(const char* name) {
        return Template{name, [](GameObject&) {}};
    }
    Peer& NewPeer(bool host) {
        peers.push_back(std::make_unique<Peer>());
        Peer& p = *peers.back();
        Engine::Scope scope(*p.engine);
        // Three points 10 apart on x make 0 to 2 the valid spawn indices; the tests below rely on
        // both the count and the spacing.
        for (float x : {0.0f, 10.0f, 20.0f}) {
            GameObject* s = GameObject::Create("Spawn");
            s->tag = "Spawner";
            s->transform()->setPosition({x, 0, 5});
        }
        GameObject* net = GameObject::Create("Network");
        p.transport = net->AddComponent<net::NetworkTransport>();
        // The host asks for port 0 and gets a free one; the client dials the port actually bound,
        // which is known only once the host has started.
        p.transport->SetConnectionData("127.0.0.1", host ? 0 : peers.front()->transport->boundPort());
        p.manager = net->AddComponent<net::NetworkManager>();
        p.manager->dontDestroy = false;
        p.manager->RegisterTemplate(
            kSpawner, Template{"PlayerSpawner", [](GameObject& root) {
                                   // The order sets the bike index: 0 is kBikeA and 1 is kBikeB.
                                   root.AddComponent<game::PlayerSpawner>()->templates = {kBikeA, kBikeB};
                               }});
        p.manager->RegisterTemplate(kBikeA, Bike("BikeA"));
        p.manager->RegisterTemplate(kBikeB, Bike("BikeB"));
        p.manager->playerTemplateId = kSpawner;
        p.engine->Frame(0.02f);
        EXPECT_TRUE(host ? p.manager->StartHost() : p.manager->StartClient());
        return p;
    }
    // Peers step in creation order, host first, so what a client sends in its frame reaches the
    // host's frame on the next pass at the earliest.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& p : peers) {
                Engine::Scope scope(*p->engine);
                p->engine->Frame(0.02f);
            }
    }
    // Gives 0 when the client has no player object yet, which no registered template id uses.
    static uint32_t PlayerTemplate(Peer& p, net::ClientId id) {
        Engine::Scope scope(*p.engine);
        net::NetworkObject* o = p.manager->GetPlayerObject(id);
        return o ? o->templateId() : 0;
    }
    // Counts the objects this peer knows of, whoever owns them.
    static int Count(Peer& p, uint32_t templateId) {
        int n = 0;
        for (auto* o : p.manager->SpawnedObjects()) n += o->templateId() == templateId ? 1 : 0;
        return n;
    }
    // Searches this peer's own copies, so the same owner id gives a different object on the host
    // and on the client.
    static game::PlayerSpawner* SpawnerOwnedBy(Peer& p, net::ClientId id) {
        for (auto* o : p.manager->SpawnedObjects())
            if (auto* s = o->GetComponent<game::PlayerSpawner>(); s && o->OwnerClientId() == id) return s;
        return nullptr;
    }
};

TEST_F(SpawnerTest, EveryClientGetsItsStoredBikeAsItsPlayerObject) {
    PlayerPrefs::SetInt("IdBike", 1);
    Peer& host = NewPeer(true);
    Peer& client = NewPeer(false);
    // Stops as soon as both bikes exist, or after 200 passes, 4 simulated seconds; the next check
    // reports a timeout.
    for (int i = 0; i < 200 && Count(host, kBikeB) < 2; ++i) Step();
    EXPECT_EQ(Count(host, kBikeB), 2);
    EXPECT_EQ(PlayerTemplate(host, 0), kBikeB);
    net::ClientId clientId = client.manager->LocalClientId();
    // Id 0 is the host's, so a client still holding 0 would make the next check look at the wrong
    // player.
    EXPECT_NE(clientId, 0u);
    EXPECT_EQ(PlayerTemplate(host, clientId), kBikeB);
    // Two players never start on one point.
    std::vector<float> xs;
    for (auto* o : host.manager->SpawnedObjects())
        if (o->templateId() == kBikeB) xs.push_back(o->transform()->position().x);
    ASSERT_EQ(xs.size(), 2u);
    // Distinct points are at least 10 apart on x, while a shared one would give 0.
    EXPECT_GE(std::abs(xs[0] - xs[1]), 10.0f);
}

TEST(SpawnPoint, ATakenPointPassesTheBikeToTheNextFreeOne) {
    struct Case {
        int wanted;
        std::vector<bool> taken;
        int chosen;
    };
    const Case cases[] = {
        {0, {false, false, false}, 0}, {0, {true, false, false}, 1},
        {2, {false, false, true}, 0},                               // wraps round
        {1, {true, true, false}, 2},   {1, {true, true, true}, 1},  // all taken: the one asked for
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            game::PlayerSpawner::ChooseFreePoint(c.wanted, static_cast<int>(c.taken.size()),
                                                 [&](int i) { return c.taken[static_cast<size_t>(i)]; }),
            c.chosen);
}

TEST_F(SpawnerTest, TheServerRefusesOtherPlayersIdsAndIndicesOutOfRange) {
    Peer& host = NewPeer(true);
    Peer& client = NewPeer(false);
    // No IdBike is stored in this test, so both players start with bike 0, kBikeA.
    for (int i = 0; i < 200 && Count(host, kBikeA) < 2; ++i) Step();
    ASSERT_EQ(Count(host, kBikeA), 2);
    net::ClientId clientId = client.manager->LocalClientId();

    struct Case {
        const char* what;
        int playerIsHost;  // 1: the call names the host's id instead of the sender's
        int32_t moto, spawner;
        const char* error;
    };
    const Case cases[] = {
        {"another player's id", 1, 0, 0, "names player 0"},
        {"bike below range", 0, -1, 0, "bike -1 is not one of the 2 bikes"},
        {"bike above range", 0, 2, 0, "bike 2 is not one of the 2 bikes"},
        {"spawn point below range", 0, 0, -1, "spawn point -1"},
        {"spawn point above range", 0, 0, 3, "spawn point 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so an error logged by an earlier one cannot satisfy this
        // check.
        LogCapture log;
        {
            Engine::Scope scope(*client.engine);
            game::PlayerSpawner* own = SpawnerOwnedBy(client, clientId);
            ASSERT_NE(own, nullptr);
            // Made through the client's own spawner, so the call gets past the ownership check and
            // the server has to judge its arguments.
            own->SpawnPlayer(c.playerIsHost ? 0 : clientId, c.moto, c.spawner);
        }
        Step(10);
        EXPECT_TRUE(log.HasError(c.error));
        // Most cases ask for bike 0, so a call wrongly accepted could show up as a third kBikeA.
        EXPECT_EQ(Count(host, kBikeA), 2);
        EXPECT_EQ(Count(host, kBikeB), 0);
    }
    // A client cannot call through the host's spawner: refused where it is made.
    LogCapture log;
    {
        Engine::Scope scope(*client.engine);
        game::PlayerSpawner* hosts = SpawnerOwnedBy(client, 0);
        ASSERT_NE(hosts, nullptr);
        // The arguments are all valid, leaving ownership as the only ground for refusal; bike 1 is
        // one nobody has, so a single kBikeB would reveal a spawn.
        hosts->SpawnPlayer(clientId, 1, 0);
    }
    Step(10);
    EXPECT_TRUE(log.HasError());
    EXPECT_EQ(Count(host, kBikeB), 0);
}

TEST(SpawnIndex, EverySpawnPointCanBeDrawnAndOneOrNoneGivesZero) {
    // A fixed seed makes the draws, and so the counts below, the same on each run.
    Random::InitState(3);
    EXPECT_EQ(game::PlayerSpawner::DrawSpawnIndex(0), 0);
    EXPECT_EQ(game::PlayerSpawner::DrawSpawnIndex(1), 0);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 2500; ++i) {
        int d = game::PlayerSpawner::DrawSpawnIndex(5);
        // Asserts rather than expects, because d indexes seen just below.
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 4);
        ++seen[static_cast<size_t>(d)];
    }
    // 2500 draws over 5 points average 500 each, so a floor of 400 allows for chance but catches a
    // point that is rarely drawn.
    for (int i = 0; i < 5; ++i) EXPECT_GT(seen[static_cast<size_t>(i)], 400) << i;
}

}  // namespace
}  // namespace shelltest
