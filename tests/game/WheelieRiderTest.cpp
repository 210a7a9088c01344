#include "BikeFixture.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace biketest;

namespace {
// Nose-up pitch of the bike in degrees (positive with the front raised).
float NoseUp(game::MotoController* m) { return -Mathf::DeltaAngle(0, m->transform()->eulerAngles().x); }

// What a simple rider gets out of one bike: up to speed, then the wheelie with throttle while the
// nose is below 30 degrees and nothing held above it, where the bike settles on its balance point.
struct RideFigures {
    float pull = -1;     // s from the first pull to the front leaving the ground, -1 for never
    float longest = 0;   // s, longest wheelie
    float maxPitch = 0;  // degrees nose up
    bool thrown = false;
};
}  // namespace

class WheelieRider : public BikeFixture, public ::testing::WithParamInterface<int> {
protected:
    RideFigures RideBike(float seconds) {
        data = content::Bikes().at(GetParam());
        PlayerPrefs::SetInt("jm", 0);
        World& w = Host();
        game::MotoController* m = w.Bike();
        RideFigures r;
        if (!m) return r;
        Press(w, "Forward");
        for (int i = 0; i < static_cast<int>(20.0f / kDt) && m->GetSpeed() < 9.0f; ++i) Step();
        Release(w, "Forward");
        bool pulling = false;
        float onWheelie = 0, t = 0;
        auto* status = m->GetComponent<game::MotoStatus>();
        for (; t < seconds; t += kDt) {
            float pitch = NoseUp(m);
            r.maxPitch = std::max(r.maxPitch, pitch);
            bool want = pitch < 30.0f;
            if (want != pulling) {
                for (const char* c : {"Forward", "Wheelie"}) (want ? Press(w, c) : Release(w, c));
                pulling = want;
            }
            Step();
            if (m->isOnWheelie && r.pull < 0) r.pull = t;
            onWheelie = m->isOnWheelie ? onWheelie + kDt : 0;
            r.longest = std::max(r.longest, onWheelie);
            if (status && status->dislodged.value()) {
                r.thrown = true;
                break;
            }
        }
        return r;
    }
};

// Every motor bike lifts its front within a few seconds of the pull at a riding speed, and the
// simple rider holds the wheelie for ten seconds without looping it.
TEST_P(WheelieRider, PullsWithinSecondsAndHoldsTenSeconds) {
    RideFigures r = RideBike(20.0f);
    EXPECT_GE(r.pull, 0.0f) << "the front never left the ground";
    EXPECT_LE(r.pull, 3.0f);
    EXPECT_GE(r.longest, 10.0f) << "highest nose-up pitch " << r.maxPitch;
    EXPECT_LT(r.maxPitch, 80.0f);
    EXPECT_FALSE(r.thrown);
}

INSTANTIATE_TEST_SUITE_P(MotorBikes, WheelieRider, ::testing::Values(0, 1, 2, 3));

// The pedal bike pulls short wheelies: held until the front lifts and then let go, the front comes
// down by itself within a few seconds, and the rider stays on.
class PedalWheelie : public WheelieRider {};

TEST_P(PedalWheelie, PullsShortWheeliesThatSetThemselvesDown) {
    data = content::Bikes().at(GetParam());
    PlayerPrefs::SetInt("jm", 0);
    World& w = Host();
    game::MotoController* m = w.Bike();
    ASSERT_NE(m, nullptr);
    Press(w, "Forward");
    StepSeconds(3.0f);
    Press(w, "Wheelie");
    float pull = 0;
    for (; pull < 6.0f && !m->isOnWheelie; pull += kDt) Step();
    ASSERT_TRUE(m->isOnWheelie) << "the front never left the ground";
    Release(w, "Wheelie");
    Release(w, "Forward");
    float up = 0, maxPitch = 0;
    for (; up < 10.0f && m->isOnWheelie; up += kDt) {
        Step();
        maxPitch = std::max(maxPitch, NoseUp(m));
    }
    EXPECT_FALSE(m->isOnWheelie) << "still up after " << up << " s";
    EXPECT_LT(up, 5.0f);
    EXPECT_LT(maxPitch, 80.0f);
    auto* status = m->GetComponent<game::MotoStatus>();
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->dislodged.value());
}

INSTANTIATE_TEST_SUITE_P(Pedal, PedalWheelie, ::testing::Values(4));
