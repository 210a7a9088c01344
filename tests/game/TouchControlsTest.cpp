/*
 * Drives a simulated bike through its on-screen buttons, the keyboard and the joystick, and checks
 * the control axes and the motion that result. Tests built on ButtonLayout start with the joystick
 * switched off. The last two start from BikeFixture directly, because one checks the layout a
 * fresh store gives and the other runs a host beside a client. Held input shows up in the axes
 * only once the simulation steps, so the tests press, step, then read.
 */
#include "BikeFixture.h"

using namespace engine;
using namespace biketest;

namespace {
// The base SetUp runs before Host(), and the null check comes before the layout switch that uses
// the bike. A fatal failure here makes the test framework skip the test body.
struct ButtonLayout : BikeFixture {
    World* w = nullptr;
    game::MotoController* m = nullptr;
    void SetUp() override {
        BikeFixture::SetUp();
        w = &Host();
        m = w->Bike();
        ASSERT_NE(m, nullptr);
        w->In([&] { m->GetComponent<game::MobileController0>()->ChangeControllerMode(false); });
    }
};
}  // namespace

TEST_F(ButtonLayout, SteeringRisesAtSensitivityAndReturnsAtTheReturnRate) {
    m->steerControls = {2, 2};
    ASSERT_TRUE(Press(*w, "Right"));
    StepSeconds(0.12f);
    EXPECT_NEAR(m->controls.steer, 0.48f, 0.05f);  // 2 x 2 per second
    StepSeconds(0.14f);
    // 0.26 s at 4 per second would give 1.04, so the exact 1 also checks the clamp.
    EXPECT_FLOAT_EQ(m->controls.steer, 1.0f);
    EXPECT_FLOAT_EQ(m->customLeanAxis.value(), 1.0f);
    Release(*w, "Right");
    StepSeconds(0.24f);
    // The return is not doubled: 1 - 0.24 x 2 = 0.52. Another 0.3 s would overshoot to -0.08, and
    // the axis must stop at exactly 0.
    EXPECT_NEAR(m->controls.steer, 0.52f, 0.05f);
    StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(m->controls.steer, 0.0f);

    // Left and right together cancel: the axis decays as if released.
    Press(*w, "Right");
    StepSeconds(0.3f);
    Press(*w, "Left");
    // Long enough to fall from full lock at 2 per second. If the later press won instead, the axis
    // would end up on the negative side.
    StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(m->controls.steer, 0.0f);
}

TEST_F(ButtonLayout, ThrottleWheelieAndBrakeGiveTheirDoubledSums) {
    struct Case {
        std::vector<const char*> held;
        float accel;
        bool wheelie;
    } cases[] = {{{"Forward"}, 2, false}, {{"Forward", "Wheelie"}, 4, true}, {{"Backward"}, -2, false}, {{}, 0, false}};
    for (const Case& c : cases) {
        for (const char* b : c.held) Press(*w, b);
        Step();
        EXPECT_FLOAT_EQ(m->controls.throttle, c.accel);
        EXPECT_FLOAT_EQ(m->rawCustomAccelerationAxis.value(), c.accel);
        EXPECT_EQ(m->controls.wheelie, c.wheelie);
        for (const char* b : c.held) Release(*w, b);
        // Lets the release take effect before the next row presses its own buttons.
        Step();
    }
}

TEST_F(ButtonLayout, NoseWheelieButtonStopsASlowBike) {
    // Every body gets the same velocity, so the wheels and the frame start without pulling at
    // their joints.
    w->In([&] {
        for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true))
            rb->setVelocity(m->transform()->forward() * 3.0f);
    });
    // Forward alone would give a throttle of 2; holding it here shows that the nose wheelie button
    // overrides it.
    Press(*w, "Forward");
    Press(*w, "NoseWheelie");
    Step();
    EXPECT_FLOAT_EQ(m->controls.throttle, 0);
    EXPECT_FLOAT_EQ(m->rawCustomAccelerationAxis.value(), 0);
    EXPECT_TRUE(m->controls.noseWheelie);
    StepSeconds(1.0f);
    EXPECT_LT(m->GetSpeed(), 0.3f);
}

TEST_F(ButtonLayout, KeyboardMirrorsTheButtonUntilTouchedAndAfterwards) {
    auto* forward = w->In([&] { return GameObject::FindWithTag("Forward")->GetComponent<game::MobileButtonHandler>(); });
    w->In([&] { Input::module().InjectKeyDown(KeyCode::W); });
    Step();
    EXPECT_EQ(forward->ButtonPressed(), 1);
    Press(*w, "Forward");
    EXPECT_TRUE(forward->stop);
    Step();
    EXPECT_EQ(forward->ButtonPressed(), 1);
    Release(*w, "Forward");
    // Read before any step, so the held key has not been polled again yet.
    EXPECT_EQ(forward->ButtonPressed(), 0);
    Step();  // the key, still held, takes over again
    EXPECT_EQ(forward->ButtonPressed(), 1);
    w->In([&] { Input::module().InjectKeyUp(KeyCode::W); });
    Step(2);
    EXPECT_EQ(forward->ButtonPressed(), 0);
}

TEST_F(BikeFixture, LayoutIsStoredAndShowsItsControls) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    auto* mc = m->GetComponent<game::MobileController0>();
    EXPECT_TRUE(mc->isJoystick);  // "jm" reads 1 on a fresh store
    w.In([&] { mc->ChangeControllerMode(false); });
    // The fallback passed is 1, so a 0 can only come from the stored value.
    EXPECT_EQ(PlayerPrefs::GetInt("jm", 1), 0);
    EXPECT_FALSE(mc->joystick->gameObject()->activeSelf());
    EXPECT_TRUE(mc->left->gameObject()->activeSelf());
    // Pulling the stick down reports a wheelie only below the scene's threshold.
    w.In([&] { mc->ChangeControllerMode(true); });
    // With the threshold at -0.5, a pull to -0.9 counts as a wheelie and one to -0.2 does not.
    mc->joystickYSensitivity = -0.5f;
    w.In([&] { ui::MoveJoystick("Joystick", 0, -0.9f); });
    Step();
    EXPECT_TRUE(m->controls.wheelie);
    w.In([&] { ui::MoveJoystick("Joystick", 0.5f, -0.2f); });
    Step();
    EXPECT_FALSE(m->controls.wheelie);
    EXPECT_GT(m->controls.steer, 0);
}

TEST_F(BikeFixture, SuspensionIsPublishedOnTheTickAndMirroredByAnotherPeer) {
    World& host = Host();
    game::MotoController* hm = host.BikeOwned(true);
    ASSERT_NE(hm, nullptr);
    // Every player's bike appears at the origin here: the host's rides out of the way first.
    host.In([&] { hm->rb->SetPoseCarryingJointed(Vector3(-6, 0.02f, 0), Quaternion::identity()); });
    Step(5);
    World& client = Client();
    game::MotoController* cm = client.BikeOwned(false);  // the client's view of the host's bike
    ASSERT_NE(cm, nullptr);
    auto* hs = hm->GetComponent<game::MotoSuspensionManager>();
    auto* cs = cm->GetComponent<game::MotoSuspensionManager>();
    // The client only shows the bike: its bodies are kinematic and follow the owner's ride.
    for (Rigidbody* rb : cm->gameObject()->GetComponentsInChildren<Rigidbody>(true)) EXPECT_TRUE(rb->isKinematic());
    EXPECT_FALSE(hm->rb->isKinematic());
    Press(host, "Forward");
    Step(120);
    Release(host, "Forward");
    Vector3 hp = host.In([&] { return hm->transform()->position(); });
    Vector3 cp = client.In([&] { return cm->transform()->position(); });
    EXPECT_GT(hp.z, 3.0f);
    EXPECT_LT((hp - cp).magnitude(), 1.0f);  // within interpolation delay of the owner

    // Push the fork in on the owner and let a few ticks go by.
    host.In([&] {
        Transform* fork = hs->fSuspension->transform();
        fork->setLocalPosition(fork->localPosition() + Vector3(0, 0.05f, 0));
    });
    Step(10);
    EXPECT_GT(hs->fSuspensionElevation.value(), 0.0f);
    // Compared exactly: the client must show the owner's value, not a measurement of its own.
    EXPECT_FLOAT_EQ(cs->fSuspensionElevation.value(), hs->fSuspensionElevation.value());
    EXPECT_FLOAT_EQ(cs->rSuspensionAngle.value(), hs->rSuspensionAngle.value());
    Step();
    Vector3 expected = client.In([&] { return cs->fSuspension->transform()->localPosition(); });
    // The fork's rest position follows from the bike's data: one front wheel radius up and half
    // the wheelbase forward. The client's fork must sit there plus the mirrored travel along its
    // direction.
    Vector3 rest(0, data.frontRadius, data.wheelbase * 0.5f);
    EXPECT_NEAR((expected - (rest + cs->fSuspensionDirection * cs->fSuspensionElevation.value())).magnitude(), 0, 1e-4);

}
