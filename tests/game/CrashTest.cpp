#include "BikeFixture.h"
#include "engine/physics/BoxCollider.h"
#include "content/rider/RiderFactory.h"
#include "game/rider/HandController.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoProceduralIKHandler.h"
#include "game/rider/MotoStatus.h"
#include "game/shell/CanvasSwitch.h"

using namespace engine;
using namespace biketest;

namespace {

struct Crash : BikeFixture {
    World* w = nullptr;
    game::MotoController* m = nullptr;
    game::MotoStatus* s = nullptr;
    void SetUp() override {
        BikeFixture::SetUp();
        data.impactThreshold = 6;
        data.angularThreshold = 720;
        data.safeTime = 0;
        w = &Host();
        m = w->Bike();
        s = m->GetComponent<game::MotoStatus>();
        // The bike stays where the test puts it: only the status component looks at it.
        w->In([&] { Hold(m); });
        Step(2);
    }
    void Pose(Vector3 euler) {
        w->In([&] { m->transform()->setRotation(Quaternion::Euler(euler)); });
    }
};

}  // namespace

TEST_F(Crash, PitchBeyondTheLimitThrowsTheRiderOffButRollNever) {
    struct Case {
        Vector3 euler;
        bool off;
    } cases[] = {{{-87, 0, 0}, false}, {{87, 30, 0}, false},     {{-87.01f, 0, 0}, true},
                 {{87.01f, 0, 0}, true}, {{0, 90, 120}, false}, {{0, 0, 89}, false}};
    s->angularThreshold = 1e9f;  // the pose jumps between cases: only the pitch counts here
    for (const Case& c : cases) {
        w->In([&] {
            s->dislodged.setValue(false);
            s->safeTime = 0;
        });
        Step();  // the reaction to the reset runs (it rests the test for 5 s)
        w->In([&] { s->safeTime = 0; });
        Pose(c.euler);
        Step();
        EXPECT_EQ(s->dislodged.value(), c.off) << c.euler.ToString();
        Pose(Vector3::zero());
    }
}

TEST_F(Crash, SpeedChangesAndSpinsBeyondTheirLimitsAndTheRestAfterRespawn) {
    // The speed test reads the body's speed frame to frame; a kinematic body reports what it is given.
    auto speedTo = [&](float v) {
        w->In([&] { s->rb->setIsKinematic(false); s->rb->setVelocity(Vector3(0, 0, v)); });
        w->engine->time.timeScale = 0;  // no physics step: the speed stays as set
        Step();
        w->engine->time.timeScale = 1;
        w->In([&] { s->rb->setIsKinematic(true); });
    };
    speedTo(5);
    speedTo(10);
    speedTo(16);  // exactly the threshold: not an impact
    EXPECT_FALSE(s->dislodged.value());
    speedTo(22.01f);
    EXPECT_TRUE(s->dislodged.value());

    // Respawn through the rider: back on, and the crash test rests for 5 s.
    auto* anim = m->GetComponentInChildren<game::MotoAnimController>(true);
    ASSERT_NE(anim, nullptr);
    Step();  // thrown-off reaction: body hidden
    EXPECT_FALSE(anim->characterGeometry->activeSelf());
    w->In([&] { anim->Respawn(); });
    Step();
    EXPECT_FALSE(s->dislodged.value());
    EXPECT_TRUE(anim->characterGeometry->activeSelf());
    EXPECT_NEAR(s->safeTime, 5.0f - kDt, 1e-4);
    speedTo(0);
    speedTo(40);  // protected
    EXPECT_FALSE(s->dislodged.value());

    // A spin faster than the limit (720 degrees per second: 14.4 degrees a frame of 0.02 s).
    w->In([&] {
        s->safeTime = 0;
        s->lastSpeed = 0;  // the bike stands still from here
        s->lastV.reset();
    });
    float yaw = 0;
    for (float step : {10.0f, 14.0f, 14.3f}) {
        yaw += step;
        Pose({0, yaw, 0});
        Step();
        EXPECT_FALSE(s->dislodged.value()) << step;
    }
    yaw += 15;
    Pose({0, yaw, 0});
    Step();
    EXPECT_TRUE(s->dislodged.value());
}

TEST_F(Crash, ThrownOffTheBikeGoesLimpAndComesBackOnRespawn) {
    Vector3 box = m->GetComponent<BoxCollider>()->center();
    w->In([&] {
        m->setEnabled(true);
        s->dislodged.setValue(true);
    });
    Step();
    EXPECT_NEAR((m->rb->centerOfMass() - box).magnitude(), 0, 1e-4);
    EXPECT_TRUE(m->enabled());  // switched off a quarter of a second later
    StepSeconds(0.3f);
    EXPECT_FALSE(m->enabled());
    // R respawns on the owner.
    w->In([&] { Input::module().InjectKeyDown(KeyCode::R); });
    Step();
    w->In([&] { Input::module().InjectKeyUp(KeyCode::R); });
    Step();
    EXPECT_FALSE(s->dislodged.value());
    StepSeconds(0.3f);
    EXPECT_TRUE(m->enabled());
    EXPECT_NEAR((m->rb->centerOfMass() - m->centerOfMassOffset).magnitude(), 0, 1e-4);
}

TEST_F(BikeFixture, OpenHandFlattensEveryJointBelowTheHandParentsFirst) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    Transform* hand = m->transform()->FindDeep("mixamorig:LeftHand");
    ASSERT_NE(hand, nullptr);
    auto* hc = hand->gameObject()->GetComponent<game::HandController>();
    ASSERT_NE(hc, nullptr);
    Step();
    // Every descendant once, each after its parent.
    std::vector<Transform*> all;
    std::function<void(Transform*)> walk = [&](Transform* t) {
        for (Transform* c : t->children()) {
            all.push_back(c);
            walk(c);
        }
    };
    walk(hand);
    ASSERT_EQ(hc->fingers.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(hc->fingers[i].get(), all[i]);
    Transform* index2 = hand->FindDeep("mixamorig:LeftHandIndex2");
    Quaternion curled = index2->localRotation();
    Step();
    EXPECT_TRUE(index2->localRotation() == curled);  // closed: the pose stays
    hc->isHandOpen = true;
    Step();
    EXPECT_TRUE(index2->localRotation() == Quaternion::identity());
}

TEST_F(Crash, RespawnButtonShowsOnlyWhileThrownOffAndBringsTheRiderBack) {
    auto* sw = w->In([&] { return FindObjectOfType<game::CanvasSwitch>(); });
    ASSERT_NE(sw, nullptr);
    GameObject* button = sw->respawnBtn.get();
    ASSERT_NE(button, nullptr);
    Step();
    EXPECT_FALSE(button->activeSelf());
    w->In([&] { s->dislodged.setValue(true); });
    Step(2);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_TRUE(w->In([&] { return ui::Tap("Respawn"); }));
    Step(2);
    EXPECT_FALSE(s->dislodged.value());
    EXPECT_FALSE(button->activeSelf());
}

TEST_F(BikeFixture, RiderLeansBackAndSlidesOnAWheelieAndThePitchIsSigned) {
    EXPECT_FLOAT_EQ(game::MotoProceduralIKHandler::Signed(350), -10);
    EXPECT_FLOAT_EQ(game::MotoProceduralIKHandler::Signed(30), 30);
    World& w = Host();
    game::MotoController* m = w.Bike();
    auto* pose = m->GetComponentInChildren<game::MotoProceduralIKHandler>(true);
    ASSERT_NE(pose, nullptr);
    w.In([&] {
        Ride(m);
        m->setEnabled(false);  // the wheelie flag below is the test's, not the probes'
    });
    Transform* rider = pose->transform();
    // On a wheelie the rider eases towards 40 degrees beyond its base tilt and back along the seat.
    for (int i = 0; i < 100; ++i) {
        w.In([&] { pose->isOnWheelie.setValue(true); });
        Step();
    }
    EXPECT_NEAR(Mathf::DeltaAngle(0, rider->localEulerAngles().x), pose->rotationOffset.x + 40, 1.0f);
    EXPECT_NEAR(rider->localPosition().z, -pose->MaxMin.x, 0.01f);
    for (int i = 0; i < 100; ++i) {
        w.In([&] { pose->isOnWheelie.setValue(false); });
        Step();
    }
    EXPECT_NEAR(Mathf::DeltaAngle(0, rider->localEulerAngles().x), pose->rotationOffset.x, 1.0f);
    EXPECT_NEAR(rider->localPosition().z, -pose->MaxMin.y, 0.01f);
}
