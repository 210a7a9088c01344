/*
 * Puts a spawned bike into a known state, runs the simulation briefly and compares what the bike
 * reports or how its bodies moved with worked-out values. Changes to a bike are made inside its
 * world's In(), and Step() then lets the controller and the physics act on them. Most
 * speed-dependent checks first give all the bodies one common velocity, because a step alters it
 * and the next measurement must not inherit the result. Forces are not read directly but worked
 * out from changes in momentum or wheel spin over a single step. Where only a decision is under
 * test, the controller's method is called by hand without a step.
 */
#include "BikeFixture.h"
#include "engine/physics/SphereCollider.h"
#include "game/delivery/DeliveryController.h"
#include "game/player/LocalPlayer.h"

using namespace engine;
using namespace biketest;

namespace {

// Sets the whole bike moving at `v` (every body of it, the wheels rolling), so a step starts from
// that speed.
void SetBikeVelocity(game::MotoController* m, Vector3 v) {
    Vector3 right = m->transform()->right();
    // Signed speed along the bike, so a bike set moving backwards also gets wheels that turn
    // backwards.
    float along = Vector3::Dot(v, m->transform()->forward());
    for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true)) {
        rb->setVelocity(v);
        auto* sphere = rb->GetComponent<SphereCollider>();
        // Rolling without slip means spin = speed / radius about the bike's right axis; 6 m/s on a
        // 0.3 m wheel would be 20 rad/s. Without this match the ground would brake or drive the
        // wheels and spoil the measurement. A body with no sphere collider gets no spin.
        rb->setAngularVelocity(sphere ? right * (along / sphere->radius()) : Vector3::zero());
    }
}

// Sum of m·v along the bike's forward axis over every body of the bike, kg·m/s.
float ForwardMomentum(game::MotoController* m) {
    // Forces between the bike's own bodies cancel in this sum, so its change over a step comes
    // from outside pushes and does not depend on which body they act on.
    float p = 0;
    Vector3 f = m->transform()->forward();
    for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true))
        p += rb->mass() * Vector3::Dot(rb->velocity(), f);
    return p;
}

// Used for the failure message of the push test, to help relate a wrong force to a change of
// speed.
float TotalMass(game::MotoController* m) {
    float sum = 0;
    for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true)) sum += rb->mass();
    return sum;
}

}  // namespace

TEST_F(BikeFixture, GearBandsFollowSpeedAndEachChangeCutsTheDriveFor015Seconds) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->engineSettings.numOfGears, 5);
    // With five gears each band is 5 m/s wide, and the ratio is how far into the band the speed
    // lies: 12.5 m/s is 2.5 into the third band, so 0.5. A boundary belongs to the upper gear, as
    // 5 m/s gives gear 2 at ratio 0. From 25 m/s on, gear 5 and ratio 1 are held.
    struct Case {
        float speed;  // m/s
        int gear;
        float ratio;
    } cases[] = {{0, 1, 0}, {2.5f, 1, 0.5f}, {5, 2, 0}, {7.5f, 2, 0.5f}, {12.5f, 3, 0.5f},
                 {20, 5, 0}, {24, 5, 0.8f}, {25, 5, 1}, {40, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        w.In([&] { SetBikeVelocity(m, m->transform()->forward() * c.speed); });
        Step();
        EXPECT_EQ(m->currGear(), c.gear);
        EXPECT_NEAR(m->engineSettings.gearRatio, c.ratio, 1e-3);
    }

    // Hold 2.5 m/s (gear 1) until the gear settles, then jump into gear 2.
    auto hold = [&](float speed, int steps) {
        // The speed is set again before each step, so that drag or drive cannot carry the bike out
        // of the band while time passes.
        for (int i = 0; i < steps; ++i) {
            w.In([&] { SetBikeVelocity(m, m->transform()->forward() * speed); });
            Step();
        }
    };
    // 20 steps are 0.4 s, long enough for a cut left over from the table above to run out.
    hold(2.5f, 20);
    EXPECT_EQ(m->engineSettings.currentGear, 1);
    hold(7.5f, 2);  // the change is seen, then the cut starts
    // currentGear is 0 during the cut and takes the new gear only afterwards, whereas currGear()
    // above gives the band of the present speed at once.
    EXPECT_EQ(m->engineSettings.currentGear, 0);
    hold(7.5f, 6);  // 0.12 s into the cut
    EXPECT_EQ(m->engineSettings.currentGear, 0);
    hold(7.5f, 3);  // past 0.15 s
    EXPECT_EQ(m->engineSettings.currentGear, 2);
}

// The force is the difference between two bikes that differ only in the throttle input, so drag,
// rolling and contact effects common to both cancel out.
TEST_F(BikeFixture, PushesDependOnSpeedDirectionAndGround) {
    data.tuning.engineSettings.torque = 0;  // only the pushes act on the body
    data.tuning.engineSettings.reversingSpeed = 8;
    // Above the reversing speed of 8 m/s, braking gives -2000 N alone. At 1 m/s the reverse push
    // of -500 N joins it, making -2500 N. Rolling back at 6 m/s leaves only the -500 N.
    struct Case {
        const char* what;
        float fwdSpeed;   // m/s along the bike's forward axis
        float input;      // raw and smoothed throttle
        bool airborne;
        float force;      // N expected along forward: 1000 per curve unit
    } cases[] = {
        {"throttle", 10, 2, false, 1000},
        {"brake at speed: brake push only", 20, -2, false, -2000},
        {"brake below reversing speed: both", 1, -2, false, -2500},
        {"rolling back fast: reverse push only", -6, -2, false, -500},
        {"no push in the air", 10, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two identical worlds, one with the input held, one without.
        worlds.clear();
        World& a = Host();
        World& b = NewWorld(true);
        // The second host runs beside the first in one process; port 0 asks the system for any
        // free port, so the two do not clash.
        b.transport->SetConnectionData("127.0.0.1", 0);
        ASSERT_TRUE(b.In([&] { return b.manager->StartHost(); }));
        Step(2);
        game::MotoController* ma = a.Bike();
        game::MotoController* mb = b.Bike();
        ASSERT_TRUE(ma && mb);
        for (World* w : {&a, &b}) {
            game::MotoController* m = w->Bike();
            w->In([&] {
                Ride(m);
                if (c.airborne) {
                    Vector3 up(0, 3, 0);
                    for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true))
                        rb->setPosition(rb->position() + up);
                }
            });
        }
        Step();  // the ground probe sees the height
        // Raw and smoothed input are both set, so the expected push does not have to wait for
        // smoothing to catch up.
        a.In([&] {
            ma->rawCustomAccelerationAxis.setValue(c.input);
            ma->controls.throttle = c.input;
        });
        float p0[2];
        int i = 0;
        for (World* w : {&a, &b}) {
            game::MotoController* m = w->Bike();
            // Set just before the momentum is read and after the input is in place, so both bikes
            // enter the measured step at the same speed.
            w->In([&] { SetBikeVelocity(m, m->transform()->forward() * c.fwdSpeed); });
            p0[i++] = w->In([&] { return ForwardMomentum(m); });
        }
        Step();
        float dpa = a.In([&] { return ForwardMomentum(ma); }) - p0[0];
        float dpb = b.In([&] { return ForwardMomentum(mb); }) - p0[1];
        // Force is change of momentum over time: a push of 1000 N for 0.02 s leaves the first bike
        // 20 kg·m/s ahead of the second.
        float force = (dpa - dpb) / kDt;
        // The tolerance is 60 N plus 5 percent, so 60 N where no push is expected and 160 N for
        // the 2000 N brake.
        EXPECT_NEAR(force, c.force, 60 + std::fabs(c.force) * 0.05f) << "total mass " << TotalMass(ma);
    }
}

TEST_F(BikeFixture, LeanGrowsWithSpeedUpTo10MetresPerSecond) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    w.In([&] { Ride(m); });
    auto leanAt = [&](float speed) {
        w.In([&] {
            m->customLeanAxis.setValue(1.0f);
            SetBikeVelocity(m, m->transform()->forward() * speed);
        });
        Step();
        return m->turnLeanAmount;
    };
    // Lean at full input, with the sign turned against the curve's. Below 10 m/s it is scaled by
    // speed / 10, so 5 m/s gives half and standing still gives none; above that it grows no
    // further.
    float full = -m->leanCurve.Evaluate(1);
    EXPECT_NEAR(leanAt(10), full, 1e-3);
    EXPECT_NEAR(leanAt(5), full * 0.5f, 1e-3);
    EXPECT_NEAR(leanAt(20), full, 1e-3);
    EXPECT_NEAR(leanAt(0), 0, 1e-6);
}

TEST_F(BikeFixture, GripFactorKeepsHalvesOrRemovesSidewaysVelocity) {
    // The factor follows the sum of the two friction values: 1 from 0 to 1, one over the sum above
    // that, and 0 when negative. So (2, 2) gives 1 / 4, and (-1, 0.5), with a sum of -0.5, gives
    // 0.
    struct Case {
        Vector2 friction;
        float factor;
    } cases[] = {{{0.5f, 0.5f}, 1}, {{0.3f, 0.2f}, 1}, {{1, 1}, 0.5f}, {{2, 2}, 0.25f}, {{-1, 0.5f}, 0}, {{0, 0}, 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(game::WheelFrictionSettings::GripFactor(c.friction), c.factor);

    // A negative sum stops a grounded wheel sliding sideways within one step.
    World& w = Host();
    game::MotoController* m = w.Bike();
    // The sum is -1, so the factor is 0 and the wheel's 2 m/s sideways should be nearly gone after
    // the step.
    m->wheelFrictionSettings.fFriction = {-1, 0};
    Rigidbody* wheel = m->fWheelRb.get();
    w.In([&] { wheel->setVelocity(wheel->transform()->right() * 2.0f); });
    Step();
    float sideways = w.In([&] { return Vector3::Dot(wheel->velocity(), wheel->transform()->right()); });
    EXPECT_LT(std::fabs(sideways), 0.3f);
}

TEST_F(BikeFixture, ProbesTellWheelieAndNoseWheelie) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    Transform* t = m->transform();
    const float half = data.wheelbase * 0.5f;
    // A wheelie needs the front up while the rear is down, and a nose wheelie the reverse, so a
    // bike with both wheels in the air counts as neither. Turning about a point half a wheelbase
    // behind or ahead of the middle keeps that end low while the other rises.
    struct Case {
        const char* what;
        Vector3 pivot;  // point of the bike that stays put
        float pitch;    // degrees, positive nose down
        float lift;     // m
        bool wheelie, nose;
    } cases[] = {
        {"both wheels down", {0, 0, 0}, 0, 0, false, false},
        {"both wheels in the air", {0, 0, 0}, 0, 2, false, false},
        {"front up", {0, 0, -half}, -30, 0, true, false},
        {"rear up", {0, 0, half}, 30, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.In([&] {
            // Back to the origin with no rotation for each row, so the pivot, given in the bike's
            // own terms, can be used directly as a world point.
            t->SetPositionAndRotation(Vector3::zero(), Quaternion::identity());
            t->RotateAround(c.pivot, Vector3::right(), c.pitch);
            t->setPosition(t->position() + Vector3(0, c.lift, 0));
            m->UpdateWheelie();
            m->UpdateNoseWheelie();
        });
        EXPECT_EQ(m->isOnWheelie, c.wheelie);
        EXPECT_EQ(m->isOnNoseWheelie, c.nose);
        // The angle carries no sign: pitching 30 degrees either way reads 30.
        EXPECT_NEAR(m->WheelieAngle(), std::fabs(c.pitch), 0.05);
    }
}

TEST_F(BikeFixture, NoseWheelieLocksTheHeadingUntilTheRiderSteers) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    // Without a joystick even a lean of 0.05 releases the lock. With one, leans up to and
    // including 0.2 either way still count as not steering, and 0.25 releases it. Rows share one
    // bike, so a releasing row right after a locked one also shows that the lock is lifted again.
    struct Case {
        bool joystick, onNose;
        float lean;
        bool frozen;
    } cases[] = {
        {false, true, 0, true},      {false, true, 0.05f, false}, {false, false, 0, false},
        {true, true, 0.2f, true},    {true, true, -0.2f, true},   {true, true, 0.25f, false},
        {true, false, 0, false},
    };
    w.In([&] { Ride(m); });
    for (const Case& c : cases) {
        w.In([&] {
            m->controls.joystick = c.joystick;
            // Set by hand and handled without a step in between, so the ground probes cannot
            // overwrite it.
            m->isOnNoseWheelie = c.onNose;
            m->customLeanAxis.setValue(c.lean);
            m->HandleNoseWheelie();
        });
        EXPECT_EQ(m->rb->constraints() == RigidbodyConstraints::FreezeRotationY, c.frozen)
            << c.joystick << " " << c.onNose << " " << c.lean;
    }
}

TEST_F(BikeFixture, TheLocalPlayerHandlesNameTheOwnedBikeUntilItIsDestroyed) {
    EXPECT_EQ(game::LocalPlayer::Bike().get(), nullptr);
    World& w = Host();
    game::MotoController* m = w.Bike();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(game::LocalPlayer::Bike().get(), m);
    EXPECT_EQ(game::LocalPlayer::Delivery().get(), m->GetComponent<game::DeliveryController>());
    w.In([&] { Destroy(m->gameObject()); });
    // The handles are read after a step, once the destruction has gone through.
    Step();
    EXPECT_EQ(game::LocalPlayer::Bike().get(), nullptr);
    EXPECT_EQ(game::LocalPlayer::Delivery().get(), nullptr);
}

TEST_F(BikeFixture, TheDriveTorqueIsOffForTheWholeGearChange) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->engineSettings.torque, 0);
    // In the air nothing but the drive turns the rear wheel: its spin-up over one step is the
    // drive torque's work alone.
    w.In([&] {
        Ride(m);
        for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true))
            rb->setPosition(rb->position() + Vector3(0, 3, 0));
    });
    // Returns the rear wheel's gain in spin over one step, in rad/s. The starting spin is read
    // after the velocity is set, since that call overwrites it.
    auto spinUp = [&](float speed) {
        float before = 0;
        w.In([&] {
            SetBikeVelocity(m, m->transform()->forward() * speed);
            m->rawCustomAccelerationAxis.setValue(2.0f);
            m->controls.throttle = 2.0f;
            before = Vector3::Dot(m->rWheelRb->angularVelocity(), m->transform()->right());
        });
        Step();
        return w.In([&] { return Vector3::Dot(m->rWheelRb->angularVelocity(), m->transform()->right()); }) -
               before;
    };
    for (int i = 0; i < 20; ++i) spinUp(2.5f);  // gear 1 settles
    ASSERT_EQ(m->engineSettings.currentGear, 1);
    // The yardstick for the steps below. 2.5 and 7.5 m/s both lie half-way through their bands, so
    // the gear ratio is 0.5 in both and the same gain is expected once gear 2 is in.
    const float driven = spinUp(2.5f);
    EXPECT_GT(driven, 0.5f);  // rad/s in one step: 16 N·m on about 0.36 kg·m² for 0.02 s
    // Into gear 2: the drive stays off from the step that sees the change until the 0.15 s are up.
    int cutSteps = 0;
    for (int i = 0; i < 12; ++i) {
        float gain = spinUp(7.5f);
        // Steps before the cut begins match neither branch and are not checked, because the change
        // may not have been seen yet. The 12 steps cover 0.24 s, enough to hold the whole cut and
        // some driven steps after it.
        if (m->engineSettings.currentGear == 0) {
            ++cutSteps;
            EXPECT_LT(std::fabs(gain), 0.05f * driven) << "step " << i << " of the change";
        } else if (cutSteps > 0) {
            EXPECT_NEAR(gain, driven, 0.05f * driven) << "step " << i << " after the change";
        }
    }
    // 0.15 s is 7.5 steps, so at least 7 must pass without drive.
    EXPECT_GE(cutSteps, 7);  // 0.15 s of 0.02 s steps
    EXPECT_EQ(m->engineSettings.currentGear, 2);
}
