// Owner-authoritative transform replication: smooth remote motion, rest, teleport, and
// convergence when a fifth of the unreliable packets are lost.
#include <cmath>

#include "NetFixture.h"

namespace nettest {
namespace {

using TransformTest = NetFixture;

constexpr float kQuantum = 1.0f / 512.0f;  // m, position resolution on the wire

// Client 1 moves at a constant speed while its copy on client 2 is checked on each frame; the
// host's copy is checked at the end, once all have come to rest.
TEST_F(TransformTest, RemoteCopiesMoveSmoothlyAndComeToRest) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    Settle();
    Probe* mine = a.PlayerOf(1);
    Transform* seenByB = b.PlayerOf(1)->transform();
    Transform* seenByHost = host.PlayerOf(1)->transform();
    const float speed = 6.0f;  // m/s
    // How far the owner moves in one frame, the yardstick for the jump limit below.
    const float ownerStep = speed * kDt;
    float prevB = seenByB->position().x;
    int movingFrames = 0;
    for (int f = 1; f <= 120; ++f) {
        a.In([&] {
            mine->transform()->SetPositionAndRotation(Vector3(speed * kDt * f, 0, 0),
                                                      Quaternion::Euler(0, f * 0.5f, 0));
        });
        Step();
        float x = seenByB->position().x;
        // The small allowance covers float rounding, not real backward motion.
        EXPECT_GE(x, prevB - 1e-4f) << "frame " << f << ": the remote copy went backwards";
        // A copy may catch up a little, but moving more than two and a half owner steps in one
        // frame counts as a jump.
        EXPECT_LE(x - prevB, 2.5f * ownerStep) << "frame " << f << ": the remote copy jumped";
        // The first 30 frames are left out of the lag and movement checks, as the copy needs time
        // to start following.
        if (f > 30) {
            if (x > prevB) ++movingFrames;
            float lag = mine->transform()->position().x - x;
            EXPECT_GT(lag, 0.0f);
            // At 6 m/s, 0.3 s allows the copy to trail by at most 1.8 m.
            EXPECT_LT(lag, speed * 0.3f) << "frame " << f;  // about the interpolation delay behind
        }
        prevB = x;
    }
    // Frames 31 to 120 are counted, 90 in all, so at most five may pass without movement.
    EXPECT_GE(movingFrames, 85);  // moves on (nearly) every frame, not once per tick
    // With the owner at rest, the copies have 30 frames to cover the remaining lag.
    Step(30);
    for (Transform* t : {seenByB, seenByHost}) {
        EXPECT_NEAR(t->position().x, mine->transform()->position().x, kQuantum);
        EXPECT_LT(Quaternion::Angle(t->rotation(), mine->transform()->rotation()), 0.2f);
    }
}

TEST_F(TransformTest, StandingStillSendsNothing) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    // Anything still being sent after the join must be over before the byte count is taken, or it
    // would be blamed on the small move.
    Step(30);
    uint64_t before = host.manager->GetConnectionStats(1).bytesReceived;
    // One millimetre is about half of the wire resolution, which is 1/512 m or roughly 1.95 mm.
    a.In([&] { a.PlayerOf(1)->transform()->setPosition(Vector3(0.001f, 0, 0)); });  // below the threshold
    Step(60);
    // Exact equality: not one counted byte may arrive from this client during the 60 frames.
    EXPECT_EQ(host.manager->GetConnectionStats(1).bytesReceived, before);
}

TEST_F(TransformTest, TeleportJumpsWithoutBlending) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    Probe* mine = a.PlayerOf(1);
    Transform* remote = host.PlayerOf(1)->transform();
    // Ordinary movement first, up to x = 2, so that the copy has samples it could wrongly blend
    // with the teleport target.
    for (int f = 1; f <= 20; ++f) {
        a.In([&] { mine->transform()->setPosition(Vector3(0.1f * f, 0, 0)); });
        Step();
    }
    a.In([&] {
        mine->GetComponent<net::NetworkTransform>()->Teleport(Vector3(500, 10, -300), Quaternion::identity());
    });
    bool arrived = false;
    for (int f = 0; f < 20 && !arrived; ++f) {
        Step();
        Vector3 p = remote->position();
        arrived = Vector3::Distance(p, Vector3(500, 10, -300)) < kQuantum;
        // Until it arrives, the copy may only be near the old path, which ends at x = 2. Blending
        // just 1% of the way to 500 would already give x = 6.98 and fail.
        EXPECT_TRUE(arrived || p.x < 2.5f)
            << "the remote copy was shown between the old and new place: " << p.ToString();
    }
    EXPECT_TRUE(arrived);
    // Samples from before the teleport that arrive late must not pull the copy back.
    Step(30);
    EXPECT_LT(Vector3::Distance(remote->position(), Vector3(500, 10, -300)), kQuantum);

    LogCapture log;
    // Authority lies with the owner, so even the host is refused when it moves client 1's object.
    host.In([&] {
        host.PlayerOf(1)->GetComponent<net::NetworkTransform>()->Teleport(Vector3(), Quaternion::identity());
    });
    EXPECT_TRUE(log.HasError("Refused to teleport object 'Player'"));
}

TEST_F(TransformTest, PeersConvergeWhenAFifthOfUnreliablePacketsAreLost) {
    std::vector<net::LossyTransport*> shims;
    uint32_t seed = 7;
    wrap = [&](std::unique_ptr<net::Transport> t) {
        auto shim = std::make_unique<net::LossyTransport>(std::move(t), 0.2f, seed++);
        shims.push_back(shim.get());
        return shim;
    };
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    Settle();
    Probe* mine = a.PlayerOf(1);
    Probe* hostOwned = host.PlayerOf(0);
    auto gears = [](const Probe* q) {
        std::vector<std::string> out;
        for (const auto& c : q->changes)
            if (c.rfind("gear ", 0) == 0) out.push_back(c);
        return out;
    };
    // Several bursts of movement, each followed by a stop: the last sample before a stop is lost
    // now and then, and the peers must still end where the owner did.
    int f = 0;
    for (int burst = 0; burst < 4; ++burst) {
        for (int i = 0; i < 40; ++i) {
            ++f;
            float t = f * kDt;
            a.In([&] {
                mine->transform()->SetPositionAndRotation(
                    Vector3(10 * std::sin(t), 0.2f * t, 10 * std::cos(t)),
                    Quaternion::Euler(0, t * 57.3f, 5 * std::sin(3 * t)));
                mine->speed = t;
                if (f % 7 == 0) mine->gear = f / 7;
            });
            host.In([&] {
                hostOwned->transform()->setPosition(Vector3(-t, 0, 0));
                hostOwned->target = Vector3(t, t, t);
            });
            Step();
        }
        // The resting pose is repeated (1, 2, 4, 8, 16 ticks after the first): 1.5 s is enough
        // for one of them to get through both hops nearly always, and for the copy to catch up.
        Step(90);
        for (Game* g : {&host, &b}) {
            Probe* p = g->PlayerOf(1);
            EXPECT_EQ(p->speed.value(), mine->speed.value());
            EXPECT_LT(Vector3::Distance(p->transform()->position(), mine->transform()->position()), kQuantum)
                << "burst " << burst << ", peer " << g->manager->LocalClientId();
            EXPECT_LT(Quaternion::Angle(p->transform()->rotation(), mine->transform()->rotation()), 0.2f);
            // The gear changes less often than the tick, so every change is seen, in order.
            EXPECT_EQ(gears(p), gears(mine));
        }
        for (Game* g : {&a, &b}) {
            Probe* p = g->PlayerOf(0);
            EXPECT_EQ(p->target.value(), hostOwned->target.value());
            EXPECT_LT(Vector3::Distance(p->transform()->position(), hostOwned->transform()->position()),
                      kQuantum)
                << "burst " << burst << ", peer " << g->manager->LocalClientId();
        }
    }
    EXPECT_EQ(gears(mine).size(), 22u);
    uint64_t dropped = 0;
    for (auto* s : shims) dropped += s->dropped();
    EXPECT_GT(dropped, 20u);
}

}  // namespace
}  // namespace nettest
