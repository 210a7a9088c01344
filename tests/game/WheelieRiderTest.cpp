#include "BikeFixture.h"

using namespace engine;
using namespace biketest;

namespace {
// Nose-up pitch of the bike in degrees (positive with the front raised).
float NoseUp(game::MotoController* m) { return -Mathf::DeltaAngle(0, m->transform()->eulerAngles().x); }
}  // namespace

// A rider that only uses the game's controls holds a wheelie on the street bike for ten seconds:
// up to speed, then the wheelie with throttle while the nose is below 30 degrees, and nothing
// held above it, where the bike settles on its balance point.
TEST_F(BikeFixture, ScriptedRiderHoldsAWheelieForTenSeconds) {
    data = content::Bikes().at(0);
    PlayerPrefs::SetInt("jm", 0);
    World& w = Host();
    game::MotoController* m = w.Bike();
    ASSERT_NE(m, nullptr);
    Press(w, "Forward");
    StepSeconds(4.0f);  // about 50 km/h
    Release(w, "Forward");
    bool pulling = false;
    float onWheelie = 0, longest = 0, maxPitch = 0;
    for (int i = 0; i < static_cast<int>(20.0f / kDt); ++i) {
        float pitch = NoseUp(m);
        maxPitch = std::max(maxPitch, pitch);
        bool want = pitch < 30.0f;
        if (want != pulling) {
            for (const char* c : {"Forward", "Wheelie"}) (want ? Press(w, c) : Release(w, c));
            pulling = want;
        }
        Step();
        onWheelie = m->isOnWheelie ? onWheelie + kDt : 0;
        longest = std::max(longest, onWheelie);
    }
    EXPECT_GE(longest, 10.0f) << "highest nose-up pitch " << maxPitch;
    EXPECT_LT(maxPitch, 80.0f);
}
