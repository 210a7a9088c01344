// Transform and variable replication over a bad link: every game's transport is in-memory and
// receives through a BadLinkTransport (delay, jitter, loss one by one and in bursts, packets
// overtaking each other, reliable packets held up by resends). A bike-like path with turns, a
// crash to a standstill, a respawn and a stop: the copies never jump more than 1 m in a frame
// where the owner did not, and end exactly where the owner did, with its values.
#include <cmath>

#include "NetFixture.h"
#include "net/transport/BadLinkTransport.h"
#include "net/transport/MemoryTransport.h"

namespace nettest {
namespace {

constexpr float kQuantum = 1.0f / 512.0f;  // m, position resolution on the wire

struct LinkCase {
    const char* name;
    net::BadLinkSettings link;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class BadLinkTest : public NetFixture, public ::testing::WithParamInterface<LinkCase> {
protected:
    std::vector<net::BadLinkTransport*> links;
    void SetUp() override {
        auto network = std::make_shared<net::MemoryNetwork>();
        factory = [network] { return std::make_unique<net::MemoryTransport>(network); };
        wrap = [this](std::unique_ptr<net::Transport> t) {
            Engine* e = &Engine::current();
            auto link = std::make_unique<net::BadLinkTransport>(std::move(t), GetParam().link,
                                                                11 + static_cast<uint32_t>(links.size()),
                                                                [e] { return e->time.unscaledTime; });
            links.push_back(link.get());
            return link;
        };
    }
};

// The owner's ride, one pose per frame: away and into a turn, a crash that stops it dead, a
// standstill, off again the other way, a respawn far away, and a stop.
struct Ride {
    Vector3 position;
    float heading = 0;  // degrees
    float speed = 0;    // m/s
    bool teleport = false;
    void Advance(float t, float dt) {
        teleport = false;
        float turn = 0;  // degrees per second
        if (t < 4) {
            speed = std::min(15.0f, speed + 6 * dt);
        } else if (t < 8) {
            turn = 45;
        } else if (t < 10) {
            speed = 0;  // hit a wall
        } else if (t < 13) {
            speed = std::min(12.0f, speed + 8 * dt);
            turn = -60;
        } else if (t < 16) {
            if (t - dt < 13) {
                position = Vector3(200, 0, -100);
                teleport = true;
            }
            speed = 10;
            turn = 20 * std::sin(t * 2);
        } else {
            speed = 0;
        }
        heading += turn * dt;
        if (!teleport) position += Quaternion::Euler(0, heading, 0) * Vector3(0, 0, speed * dt);
    }
};

TEST_P(BadLinkTest, CopiesDoNotJumpAndEndWithTheOwner) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    ASSERT_TRUE(StepUntil([&] { return host.PlayerOf(1) && b.PlayerOf(1) && b.PlayerOf(2); }, 600));
    Probe* mine = a.PlayerOf(1);
    auto* nt = mine->GetComponent<net::NetworkTransform>();
    struct Viewer {
        const char* who;
        Transform* copy;
        Vector3 last;
        float maxStep = 0;
        int jumps = 0;
    };
    std::vector<Viewer> viewers{{"the host (one hop)", host.PlayerOf(1)->transform(), {}},
                                {"another client (two hops)", b.PlayerOf(1)->transform(), {}}};
    for (auto& v : viewers) v.last = v.copy->position();

    Ride ride;
    int teleportFrame = -1000;
    const int frames = static_cast<int>(17.0f / kDt);
    // After the stop, six seconds for the resting pose to get through (it is repeated 1, 2, 4, ...
    // ticks after the first and then every 64): longer than any run of losses here.
    for (int f = 1; f <= frames + static_cast<int>(6.0f / kDt); ++f) {
        if (f <= frames) {
            ride.Advance(f * kDt, kDt);
            a.In([&] {
                if (ride.teleport) {
                    nt->Teleport(ride.position, Quaternion::Euler(0, ride.heading, 0));
                    teleportFrame = f;
                } else {
                    mine->transform()->SetPositionAndRotation(ride.position,
                                                              Quaternion::Euler(0, ride.heading, 0));
                }
                mine->speed = ride.speed;
                mine->gear = static_cast<int32_t>(ride.speed / 4);
            });
        }
        Step();
        for (auto& v : viewers) {
            float step = Vector3::Distance(v.copy->position(), v.last);
            v.last = v.copy->position();
            if (f - teleportFrame >= 0 && f - teleportFrame < 90) continue;  // the owner's own jump
            v.maxStep = std::max(v.maxStep, step);
            if (step > 1.0f) ++v.jumps;
        }
    }
    for (auto& v : viewers) {
        EXPECT_EQ(v.jumps, 0) << v.who << " saw the copy jump; largest step " << v.maxStep << " m";
        EXPECT_LT(Vector3::Distance(v.copy->position(), mine->transform()->position()), kQuantum) << v.who;
        EXPECT_LT(Quaternion::Angle(v.copy->rotation(), mine->transform()->rotation()), 0.2f) << v.who;
    }
    for (Game* g : {&host, &b}) {
        Probe* copy = g->PlayerOf(1);
        EXPECT_EQ(copy->speed.value(), mine->speed.value());
        EXPECT_EQ(copy->gear.value(), mine->gear.value());
    }
    uint64_t lost = 0, reordered = 0;
    for (auto* l : links) {
        lost += l->lost();
        reordered += l->reordered();
    }
    EXPECT_GT(lost, 50u);
    if (GetParam().link.jitter > 0.1) EXPECT_GT(reordered, 50u);
}

// Nothing gets through while the owner sets off from standing: when the samples come, the copy
// that stood at the start glides after the bike instead of leaping to it.
TEST_P(BadLinkTest, ACopyThatMissedTheStartGlidesAfterIt) {
    Game& host = StartHost();
    Game& a = JoinClient();
    ASSERT_TRUE(StepUntil([&] { return host.PlayerOf(1) != nullptr; }, 600));
    Step(60);
    Probe* mine = a.PlayerOf(1);
    Transform* copy = host.PlayerOf(1)->transform();
    net::BadLinkTransport* hostLink = links.front();
    hostLink->settings.loss = 1;
    Vector3 last = copy->position();
    float maxStep = 0;
    for (int f = 1; f <= 240; ++f) {
        if (f == 60) hostLink->settings = GetParam().link;  // one second later the link is back
        a.In([&] { mine->transform()->setPosition(Vector3(0, 0, 10 * f * kDt)); });
        Step();
        maxStep = std::max(maxStep, Vector3::Distance(copy->position(), last));
        last = copy->position();
    }
    EXPECT_LT(maxStep, 1.0f);
    EXPECT_GT(copy->position().z, 30.0f);  // and it caught up
}

INSTANTIATE_TEST_SUITE_P(
    Links, BadLinkTest,
    ::testing::Values(
        // 100 ms +- 30 ms each way, a fifth of the unreliable packets lost.
        LinkCase{"AFifthLost", {0.07, 0.06, 0.2f, 0.0f, 0, 0.2f, 0.25, true}},
        // Bursts of ten lost in a row (a third of a second) besides a tenth lost one by one.
        LinkCase{"BurstsOfTen", {0.1, 0.06, 0.1f, 0.01f, 10, 0.2f, 0.25, true}},
        // Jitter far above the tick: packets overtake each other all the time.
        LinkCase{"Reordered", {0.05, 0.15, 0.1f, 0.0f, 0, 0.2f, 0.25, false}}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A resting object repeats its pose, less and less often: every copy ends where it is even when
// samples are lost, and one that rests costs one small sample every two seconds.
TEST(TransformRest, ARestingPoseIsRepeatedLessAndLessOften) {
    Engine e;
    Engine::Scope scope(e);
    auto* go = GameObject::Create("Thing");
    auto* nt = go->AddComponent<net::NetworkTransform>();
    net::TransformSample s;
    uint64_t tick = 0;
    for (tick = 1; tick < 10; ++tick) {
        go->transform()->setPosition(Vector3(0.1f * tick, 0, 0));
        EXPECT_TRUE(nt->ProduceSample(tick, s));
        EXPECT_NE(s.kind, net::TransformSample::Kind::Rest);
    }
    const uint64_t stopped = tick - 1;
    std::vector<uint64_t> rests;
    for (; tick < stopped + 400; ++tick)
        if (nt->ProduceSample(tick, s)) {
            EXPECT_EQ(s.kind, net::TransformSample::Kind::Rest);
            EXPECT_EQ(s.position, net::QuantizePosition(Vector3(0.9f, 0, 0)));
            rests.push_back(tick - stopped);
        }
    EXPECT_EQ(rests, (std::vector<uint64_t>{3, 4, 6, 10, 18, 34, 66, 130, 194, 258, 322, 386}));
    // Moving again ends the repeats.
    go->transform()->setPosition(Vector3(5, 0, 0));
    EXPECT_TRUE(nt->ProduceSample(tick++, s));
    EXPECT_EQ(s.kind, net::TransformSample::Kind::Position);
    int sent = 0;
    for (int i = 0; i < 200; ++i) sent += nt->ProduceSample(tick++, s);
    EXPECT_EQ(sent, 9);  // the rest 3 ticks on and its repeats 4, 6, 10, 18, 34, 66, 130 and 194 ticks on
}

}  // namespace
}  // namespace nettest
