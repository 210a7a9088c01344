// A client that goes around its own checks and writes another player's bike, calls that bike's
// server-bound calls or moves it: the host refuses every message and logs every refusal, the bike
// stays as its owner has it on every peer, and a client that keeps at it is disconnected while
// the others play on.
#include "BikeFixture.h"
#include "game/rider/MotoStatus.h"
#include "net/protocol/Framing.h"
#include "net/session/Session.h"

using namespace engine;
using namespace biketest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Var(uint64_t v) {
    Bytes out;
    net::ByteWriter(out).VarU64(v);
    return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Frame(net::MessageKind kind, const Bytes& body) {
    Bytes out;
    net::AppendFramed(out, kind, body);
    return out;
}

struct ForgedPeer : BikeFixture {
    World* host = nullptr;
    World* a = nullptr;  // client 1, whose bike is forged
    World* b = nullptr;  // client 2, the forger
    game::MotoController* bikeOnHost = nullptr;
    game::MotoController* bikeOnA = nullptr;
    game::MotoController* bikeOnB = nullptr;

    static game::MotoController* BikeOf(World& w, net::ClientId owner) {
        for (auto* o : w.manager->SpawnedObjects())
            if (o->OwnerClientId() == owner)
                if (auto* m = o->gameObject()->GetComponent<game::MotoController>()) return m;
        return nullptr;
    }
    void SetUp() override {
        BikeFixture::SetUp();
        host = &Host();
        a = &Client();
        b = &Client();
        Step(10);
        bikeOnHost = BikeOf(*host, 1);
        bikeOnA = BikeOf(*a, 1);
        bikeOnB = BikeOf(*b, 1);
        ASSERT_TRUE(bikeOnHost && bikeOnA && bikeOnB);
        a->In([&] { Hold(bikeOnA); });
        Step(10);
    }
    void SendFromB(const Bytes& bytes, uint8_t channel = 0) {
        auto& t = b->manager->session()->transport();
        t.Send(t.serverConnection(), channel, net::Delivery::Reliable, bytes);
        Step(2);
    }
    uint64_t Id() const { return bikeOnB->NetworkObjectId(); }
    // Every networked component of client 1's bike, with its index on the object.
    std::vector<net::NetworkBehaviour*> Parts() const {
        std::vector<net::NetworkBehaviour*> out;
        for (auto& ref : bikeOnB->GetNetworkObject()->behaviours())
            if (ref) out.push_back(ref.get());
        return out;
    }
};

TEST_F(ForgedPeer, EveryForgedWriteCallAndMoveIsRefusedAndLogged) {
    host->manager->malformedMessageLimit = 100000;  // this test counts refusals, not the cut-off
    auto* status = bikeOnB->GetComponent<game::MotoStatus>();
    const uint32_t statusIndex = status->behaviourIndex();
    const Vector3 where = bikeOnHost->transform()->position();
    const std::string name = bikeOnHost->playerName.value().str();
    constexpr int kRepeats = 5;

    LogCapture log;
    size_t writes = 0;
    for (int i = 0; i < kRepeats; ++i) {
        // A change to the first variable of every networked part of the bike.
        for (net::NetworkBehaviour* part : Parts()) {
            if (part->variables().empty()) continue;
            SendFromB(Frame(net::MessageKind::VariableDelta,
                            Cat({Var(Id()), Var(part->behaviourIndex()), Var(1), {1}})));
            ++writes;
        }
        // The rider thrown off and back on, through the status's server-bound calls.
        Bytes spawn = Var(Id());
        {
            net::ByteWriter w(spawn);
            w.VarU64(statusIndex);
            w.U32(1471296173u);  // SpawnRagdoll: position, rotation, client id
            for (int f = 0; f < 3; ++f) w.F32(0);
            for (float f : {0.f, 0.f, 0.f, 1.f}) w.F32(f);
            w.VarI32(1);
        }
        SendFromB(Frame(net::MessageKind::ServerCall, spawn));
        Bytes despawn = Var(Id());
        {
            net::ByteWriter w(despawn);
            w.VarU64(statusIndex);
            w.U32(2889315425u);  // DespawnRagdoll: client id
            w.VarI32(1);
        }
        SendFromB(Frame(net::MessageKind::ServerCall, despawn));
        // The bike moved: a rotation sample on the motion channel.
        SendFromB(Cat({Var(Id()), {2}, {0, 0, 0, 0}}), 1);
    }
    Step(5);
    EXPECT_GT(writes, 0u);
    EXPECT_EQ(log.Count(LogLevel::Error, "client 2 wrote variables of"), static_cast<int>(writes));
    EXPECT_EQ(log.Count(LogLevel::Error, "Refused server call SpawnRagdoll (1471296173)"), kRepeats);
    EXPECT_EQ(log.Count(LogLevel::Error, "Refused server call DespawnRagdoll (2889315425)"), kRepeats);
    EXPECT_EQ(log.Count(LogLevel::Error, "client 2 moved"), kRepeats);

    // The bike is as its owner has it, on the host and on its owner.
    for (auto [w, bike] : {std::pair{host, bikeOnHost}, std::pair{a, bikeOnA}}) {
        auto* s = bike->GetComponent<game::MotoStatus>();
        EXPECT_FALSE(s->dislodged.value());
        EXPECT_FALSE(s->instantiatedRagdoll);
        EXPECT_EQ(bike->playerName.value().str(), name);
        EXPECT_LT((bike->transform()->position() - where).magnitude(), 0.01f);
    }
    EXPECT_EQ(host->manager->ConnectedClientsIds().size(), 3u);
}

TEST_F(ForgedPeer, TheForgerIsRefusedThroughTheGameToo) {
    // Client 2's own copy of client 1's bike: its writes and calls stop where they start.
    auto* status = bikeOnB->GetComponent<game::MotoStatus>();
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        b->In([&] {
            status->dislodged.setValue(true);
            status->SpawnRagdoll(Vector3(), Quaternion::identity(), 1);
        });
        Step(2);
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "Refused to write replicated variable 'dislodged'"), 3);
    EXPECT_EQ(log.Count(LogLevel::Error, "Refused server call SpawnRagdoll"), 3);
    EXPECT_FALSE(status->dislodged.value());
    EXPECT_FALSE(bikeOnHost->GetComponent<game::MotoStatus>()->dislodged.value());
}

TEST_F(ForgedPeer, AClientThatKeepsForgingIsDisconnectedAndTheOthersPlayOn) {
    const int limit = host->manager->malformedMessageLimit;
    LogCapture log;
    for (int i = 0; i < limit + 5 && b->manager->IsConnectedClient(); ++i)
        SendFromB(Frame(net::MessageKind::VariableDelta, Cat({Var(Id()), Var(0), Var(1), {1}})));
    Step(20);
    // Every forged write that reached the host before the cut-off was refused and logged.
    EXPECT_EQ(log.Count(LogLevel::Error, "client 2 wrote variables of"), limit);
    EXPECT_TRUE(log.HasError("Disconnecting client 2"));
    auto ids = host->manager->ConnectedClientsIds();
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(a->manager->IsConnectedClient());
    EXPECT_FALSE(b->manager->IsConnectedClient());
    EXPECT_NE(BikeOf(*a, 0), nullptr);
}

}  // namespace
