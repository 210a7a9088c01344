#include "BikeFixture.h"
#include "engine/physics/ConfigurableJoint.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace biketest;

// Full lean at 15 m/s keeps the bike upright and turning.
TEST_F(BikeFixture, FullLeanAtSpeedKeepsTheBikeUpAndTurning) {
    data = content::Bikes().at(0);
    PlayerPrefs::SetInt("jm", 0);
    World& w = Host();
    game::MotoController* m = w.Bike();
    Press(w, "Forward");
    for (int i = 0; i < 1500 && m->GetSpeed() < 15.0f; ++i) Step();
    ASSERT_GE(m->GetSpeed(), 15.0f);
    float heading0 = m->transform()->eulerAngles().y;
    Press(w, "Right");
    StepSeconds(3.0f);
    float turned = Mathf::DeltaAngle(heading0, m->transform()->eulerAngles().y);
    Vector3 e = m->transform()->eulerAngles();
    EXPECT_GT(turned, 20.0f);                                   // turning right
    EXPECT_LT(std::fabs(Mathf::DeltaAngle(0, e.x)), 15.0f);      // no flip
    EXPECT_NEAR(Mathf::DeltaAngle(0, e.z), m->turnLeanAmount, 1.0f);  // rolled into the turn
    EXPECT_GT(m->GetSpeed(), 5.0f);
}

// Riding straight, the wheel joints stay within a centimetre.
TEST_F(BikeFixture, WheelJointsHoldWhileRiding) {
    data = content::Bikes().at(0);
    World& w = Host();
    game::MotoController* m = w.Bike();
    ConfigurableJoint* joints[] = {m->motoGeometry.fPhysicsWheel->GetComponent<ConfigurableJoint>(),
                                   m->motoGeometry.rPhysicsWheel->GetComponent<ConfigurableJoint>()};
    float worst = 0;
    StepSeconds(2.0f);  // standing
    for (auto* j : joints) worst = std::max(worst, j->anchorSeparation());
    Press(w, "Forward");
    for (int i = 0; i < static_cast<int>(8.0f / kDt); ++i) {
        Step();
        for (auto* j : joints) worst = std::max(worst, j->anchorSeparation());
    }
    EXPECT_GT(m->GetSpeed(), 20.0f);
    EXPECT_LT(worst, 0.01f);
}

// Ten minutes of random presses on every control: nothing becomes NaN and no joint comes apart.
TEST_F(BikeFixture, TenMinutesOfRandomInputStayFiniteAndJointed) {
    data = content::Bikes().at(0);
    PlayerPrefs::SetInt("jm", 0);
    World& w = Host();
    game::MotoController* m = w.Bike();
    Random::InitState(1234);
    const char* controls[] = {"Forward", "Backward", "Left", "Right", "Wheelie", "NoseWheelie"};
    bool held[6] = {};
    // Wheel joints are locked in position; the fork's travel is its suspension.
    std::vector<ConfigurableJoint*> wheels = {m->motoGeometry.fPhysicsWheel->GetComponent<ConfigurableJoint>(),
                                              m->motoGeometry.rPhysicsWheel->GetComponent<ConfigurableJoint>()};
    auto* suspension = m->GetComponent<game::MotoSuspensionManager>();
    float worstSeparation = 0, worstTravel = 0;
    const int frames = static_cast<int>(600.0f / kDt);
    for (int i = 0; i < frames; ++i) {
        if (i % 25 == 0) {
            int c = Random::Range(0, 6);
            held[c] = !held[c];
            (held[c] ? Press(w, controls[c]) : Release(w, controls[c]));
        }
        Step();
        // Thrown off: back on the bike with the respawn control, as a player would.
        if (i % 25 == 10 && m->GetComponent<game::MotoStatus>()->dislodged.value()) Press(w, "Respawn"), Release(w, "Respawn");
        Vector3 p = m->transform()->position();
        ASSERT_TRUE(p.IsFinite() && m->transform()->rotation().IsFinite()) << "frame " << i;
        // Far out on the flat ground: bring the bike back, as the respawn control will.
        if (std::fabs(p.x) > 300 || std::fabs(p.z) > 300 || p.y < -5)
            w.In([&] {
                m->rb->SetPoseCarryingJointed(Vector3(0, 0.1f, 0), Quaternion::identity());
                for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true)) {
                    rb->setVelocity(Vector3::zero());
                    rb->setAngularVelocity(Vector3::zero());
                }
            });
        for (ConfigurableJoint* j : wheels) worstSeparation = std::max(worstSeparation, j->anchorSeparation());
        worstTravel = std::max(worstTravel, suspension->fSuspensionElevation.value());
    }
    // Random input loops the bike over again and again (nothing throws the rider off here): crash
    // landings stretch a wheel joint and bottom the fork out by some centimetres, never apart.
    EXPECT_LT(worstSeparation, 0.25f);
    EXPECT_LT(worstTravel, 0.3f);
    std::printf("worst wheel joint separation %.3f m, worst fork travel %.3f m\n", worstSeparation, worstTravel);
}
