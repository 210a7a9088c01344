#include "BikeFixture.h"

using namespace engine;
using namespace biketest;

namespace {
// Nose-up pitch of the bike in degrees (positive with the front raised).
float NoseUp(game::MotoController* m) { return -Mathf::DeltaAngle(0, m->transform()->eulerAngles().x); }
}  // namespace

// A rider that only uses the game's controls: throttle held, the wheelie button pulsed to keep
// the nose inside a band, holds a wheelie on the street bike for ten seconds.
TEST_F(BikeFixture, ScriptedRiderHoldsAWheelieForTenSeconds) {
    data = content::Bikes().at(0);
    PlayerPrefs::SetInt("jm", 0);
    World& w = Host();
    game::MotoController* m = w.Bike();
    ASSERT_NE(m, nullptr);
    Press(w, "Forward");
    StepSeconds(1.5f);  // about 20 km/h
    bool pulling = false;
    float onWheelie = 0, longest = 0, maxPitch = 0;
    for (int i = 0; i < static_cast<int>(14.0f / kDt); ++i) {
        float pitch = NoseUp(m);
        maxPitch = std::max(maxPitch, pitch);
        bool want = pitch < (onWheelie > 0 ? 30.0f : 40.0f);
        if (want != pulling) {
            (want ? Press(w, "Wheelie") : Release(w, "Wheelie"));
            pulling = want;
        }
        Step();
        onWheelie = m->isOnWheelie ? onWheelie + kDt : 0;
        longest = std::max(longest, onWheelie);
    }
    EXPECT_GE(longest, 10.0f) << "highest nose-up pitch " << maxPitch;
    EXPECT_LT(maxPitch, 80.0f);
}
