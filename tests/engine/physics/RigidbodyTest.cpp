/*
 * Checks Rigidbody against results that can be worked out by hand: free fall, force modes, torque
 * direction, centre of mass, constraints, damping, sleeping and error reports. A typical test
 * creates a body through the fixture, sets it up, steps the world and compares the state with a
 * formula or with a control body. Gravity is switched off where it would blur the effect under
 * test. Parameterised suites run the same steps over a table of cases, and the last test runs two
 * engines side by side and compares their state hashes.
 */
#include "PhysicsFixture.h"

namespace engine::test {
namespace {

// --- Free fall ------------------------------------------------------------------------------

struct FallCase {
    float seconds;
};
class FreeFall : public PhysicsTest, public ::testing::WithParamInterface<FallCase> {};

// The ball falls without a floor, and even 2 s take it only about 20 m down from 100 m. After n
// steps the drop is g * dt² * n(n + 1) / 2: for 1 s that is 5.003 m against the ideal 4.905 m. The
// tolerance of g * t * dt, 0.196 m, is twice that lead.
TEST_P(FreeFall, FollowsHalfGTSquared) {
    GameObject* ball = CreateSphere("Ball", {0, 100, 0});
    float t = GetParam().seconds;
    Simulate(t);
    float g = 9.81f;
    float drop = 100 - ball->transform()->position().y;
    // Semi-implicit Euler leads g·t²/2 by g·t·dt/2.
    EXPECT_NEAR(drop, 0.5f * g * t * t, g * t * dt()) << "after " << t << " s";
    // The velocity has no such lead, as n equal increments add up to g * t, so the tolerance is a
    // tenth of a percent.
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y, -g * t, 1e-3f * g * t);
}
INSTANTIATE_TEST_SUITE_P(Times, FreeFall, ::testing::Values(FallCase{0.5f}, FallCase{1.0f}, FallCase{2.0f}));

// --- Force modes ------------------------------------------------------------------------------

struct ModeCase {
    const char* name;
    ForceMode mode;
    float mass;      // kg
    float input;     // N, m/s², N·s or m/s along +x
    float expected;  // m/s after one step of 0.02 s
};
class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ModeCase> {};

// One step is enough to tell the modes apart. With input 10, an impulse on 2 kg gives 10 / 2 = 5
// m/s, a force gives 10 / 2 * 0.02 = 0.1 m/s, and an acceleration gives 10 * 0.02 = 0.2 m/s
// whatever the mass.
TEST_P(ForceModes, GiveTheExpectedVelocityChange) {
    const ModeCase& c = GetParam();
    Rigidbody* rb = CreateSphere("Ball", {0, 10, 0}, 0.5f, c.mass)->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->AddForce(Vector3(c.input, 0, 0), c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << c.name;
    EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
}
// The case names hold spaces and punctuation, which GoogleTest refuses in test names, so the cases
// are lettered from A by index and the readable name appears in the failure message.
INSTANTIATE_TEST_SUITE_P(
    Table, ForceModes,
    ::testing::Values(ModeCase{"impulse J/m, 2 kg", ForceMode::Impulse, 2, 10, 5},
                      ModeCase{"impulse J/m, 5 kg", ForceMode::Impulse, 5, 10, 2},
                      ModeCase{"velocity change ignores mass", ForceMode::VelocityChange, 7, 3, 3},
                      ModeCase{"acceleration ignores mass, 1 kg", ForceMode::Acceleration, 1, 10, 0.2f},
                      ModeCase{"acceleration ignores mass, 50 kg", ForceMode::Acceleration, 50, 10, 0.2f},
                      ModeCase{"force F/m dt", ForceMode::Force, 2, 10, 0.1f}),
    [](const auto& info) { return std::string(1, static_cast<char>('A' + info.index)); });

TEST_F(PhysicsTest, AngularImpulseDividesByInertiaAndAccelerationDoesNot) {
    Rigidbody* a = CreateSphere("A", {0, 10, 0})->GetComponent<Rigidbody>();
    Rigidbody* b = CreateSphere("B", {5, 10, 0})->GetComponent<Rigidbody>();
    for (Rigidbody* rb : {a, b}) {
        rb->setUseGravity(false);
        rb->setAngularDrag(0);
        // A fixed inertia of 2 makes the outcome plain: the unit impulse gives 1 / 2 = 0.5 rad/s,
        // and the unit velocity change gives 1 rad/s. Damping is off so that it cannot shave the
        // result.
        rb->setInertiaTensor({2, 2, 2});
    }
    a->AddTorque({1, 0, 0}, ForceMode::Impulse);
    b->AddTorque({1, 0, 0}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_NEAR(a->angularVelocity().x, 0.5f, 1e-4f);
    EXPECT_NEAR(b->angularVelocity().x, 1.0f, 1e-4f);
}

// --- Torque direction (left-handed, y up, z forward) -------------------------------------------

struct HeadingCase {
    float yawDegrees;
};
class TorqueDirection : public PhysicsTest, public ::testing::WithParamInterface<HeadingCase> {};

// Applies the same torque in world space to one box and in local space to another. Inertia about
// right is 100 * (0.16 + 4) / 12, about 35 kg m², so 50 N m over ten steps pitches the nose by
// about 1.8 degrees. The forward vector then dips by about 0.03, three times the bound.
TEST_P(TorqueDirection, PositiveTorqueAboutRightPitchesNoseDown) {
    GameObject* go = CreateBox("Bike", {0, 10, 0}, {0.4f, 0.4f, 2.0f}, 100);
    go->transform()->setRotation(Quaternion::Euler(0, GetParam().yawDegrees, 0));
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    for (int i = 0; i < 10; ++i) {
        // Right is read again in each step, so the world torque stays on the body's own pitch
        // axis.
        rb->AddTorque(go->transform()->right() * 50.0f);
        Steps(1);
    }
    EXPECT_LT(go->transform()->forward().y, -0.01f) << "nose must go down";
    EXPECT_GT(Vector3::Dot(rb->angularVelocity(), go->transform()->right()), 0);
    // Relative torque about local +x does the same.
    GameObject* go2 = CreateBox("Bike2", {10, 10, 0}, {0.4f, 0.4f, 2.0f}, 100);
    go2->transform()->setRotation(Quaternion::Euler(0, GetParam().yawDegrees, 0));
    Rigidbody* rb2 = go2->GetComponent<Rigidbody>();
    rb2->setUseGravity(false);
    for (int i = 0; i < 10; ++i) {
        rb2->AddRelativeTorque({50, 0, 0});
        Steps(1);
    }
    EXPECT_LT(go2->transform()->forward().y, -0.01f);
    // And the engine's Euler pitch (x) grows positive: nose-down pitch is positive x.
    float pitch = Mathf::DeltaAngle(0, go2->transform()->eulerAngles().x);
    EXPECT_GT(pitch, 0);
}
// Headings away from zero catch a torque that is mistakenly applied about world x, which coincides
// with right only at yaw 0.
INSTANTIATE_TEST_SUITE_P(Headings, TorqueDirection,
                         ::testing::Values(HeadingCase{0}, HeadingCase{90}, HeadingCase{-135}));

// --- Centre of mass -----------------------------------------------------------------------------

TEST_F(PhysicsTest, SettingCentreOfMassKeepsPoseAndPointVelocities) {
    // One body whose shape sits on its centre (becomes a compound) and one compound already.
    GameObject* a = CreateSphere("Direct", {0, 10, 0});
    GameObject* b = CreateBox("Compound", {5, 10, 0});
    // The child sphere gives this body a second shape and moves its mass off the box centre,
    // unlike the plain sphere.
    GameObject* child = engine.CreateObject("Part", b->transform());
    child->transform()->setLocalPosition({0, 1, 0});
    child->AddComponent<SphereCollider>()->setRadius(0.3f);
    for (GameObject* go : {a, b}) {
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        rb->setUseGravity(false);
        rb->setAngularDrag(0);
        // Moving and spinning on several axes, so that shifting the centre has a velocity to get
        // wrong; a body at rest would pass regardless.
        rb->setVelocity({1, 2, 3});
        rb->setAngularVelocity({0.5f, -1, 2});
    }
    Steps(3);
    for (GameObject* go : {a, b}) {
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        Vector3 p = go->transform()->position();
        Quaternion q = go->transform()->rotation();
        // A point away from both the old and the new centre. Its velocity is v + w x r, so when
        // the centre moves and r changes, the stored linear velocity has to change with it for the
        // point to keep its speed.
        Vector3 probe = p + Vector3(0.3f, -0.2f, 0.7f);
        Vector3 before = rb->GetPointVelocity(probe);
        rb->setCenterOfMass({0.1f, -0.5f, 0.4f});
        // Read straight after the write with no step between, so the new centre must take effect
        // at once and without moving the object.
        EXPECT_LT((rb->position() - p).magnitude(), 1e-5f) << go->name;
        EXPECT_LT(AngleBetween(rb->rotation(), q), 1e-3f) << go->name;
        EXPECT_LT((rb->GetPointVelocity(probe) - before).magnitude(), 1e-4f) << go->name;
        // The centre is given in local space, and by now the body has turned, so it has to go
        // through the transform before the comparison.
        EXPECT_LT((rb->worldCenterOfMass() - go->transform()->TransformPoint({0.1f, -0.5f, 0.4f})).magnitude(), 1e-4f);
    }
}

TEST_F(PhysicsTest, CentreOfMassTogglingEveryStepDoesNotMoveARestingBody) {
    CreateFloor();
    GameObject* go = CreateBox("Body", {0, 0.5f, 0}, {1, 1, 2}, 130);
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    // A sleeping box would pass without being simulated, so it is kept awake.
    rb->setSleepThreshold(0);
    rb->setCenterOfMass({0, -0.2f, 0});  // a compound from the start, as a bike body's
    Simulate(1);
    Vector3 rest = go->transform()->position();
    float worstJump = 0;
    for (int i = 0; i < 200; ++i) {
        Vector3 before = go->transform()->position();
        // Swings the centre between the middle and 0.5 m forward. The box reaches 1 m either way
        // along z, so both positions stay over its footprint and it has no physical reason to tip.
        rb->setCenterOfMass(i % 2 ? Vector3(0, -0.2f, 0.5f) : Vector3(0, -0.2f, 0));
        Steps(1);
        worstJump = std::max(worstJump, (go->transform()->position() - before).magnitude());
    }
    EXPECT_LT(worstJump, 1e-4f);
    // Catches slow creep that the bound on a single step would let through: 200 steps of just
    // under 0.1 mm could add up to 2 cm, four times what is allowed here.
    EXPECT_LT((go->transform()->position() - rest).magnitude(), 5e-3f);
}

struct TipCase {
    float comHeight;  // m above the box centre
    bool tipsOver;
};
class CentreOfMassTipping : public PhysicsTest, public ::testing::WithParamInterface<TipCase> {};

// At a 20 degree tilt the plumb line from the centre of mass meets the base (1 + comHeight) *
// tan20° from its middle. For 0 that is 0.36 m, inside the 0.5 m half width, so the box falls
// back. For 0.8 it is 0.66 m, outside, so the box goes over.
TEST_P(CentreOfMassTipping, DecidesWhetherATiltedBoxFalls) {
    CreateFloor();
    // A 1 x 2 x 1 box standing on an edge, tilted 20° about z.
    GameObject* go = engine.CreateObject("Tall");
    go->AddComponent<BoxCollider>()->setSize({1, 2, 1});
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    rb->setCenterOfMass({0, GetParam().comHeight, 0});
    Quaternion tilt = Quaternion::Euler(0, 0, 20);
    Vector3 corner = tilt * Vector3(0.5f, -1, 0);  // lowest edge
    go->transform()->SetPositionAndRotation(Vector3(0, -corner.y + 0.001f, 0), tilt);
    Simulate(4);
    float fromUpright = Vector3::Angle(go->transform()->up(), Vector3::up());
    // After 4 s the box should be either on its side or flat on its base, so the two bounds sit
    // far apart and a box still balancing fails both.
    if (GetParam().tipsOver) EXPECT_GT(fromUpright, 60) << "com " << GetParam().comHeight;
    else EXPECT_LT(fromUpright, 3) << "com " << GetParam().comHeight;
}
// The edge is 0.5 m from the axis: at 20° it holds while the centre is below 0.5/tan20° - 1 = 0.37 m.
INSTANTIATE_TEST_SUITE_P(Heights, CentreOfMassTipping,
                         ::testing::Values(TipCase{0, false}, TipCase{-0.6f, false}, TipCase{0.8f, true}));

// --- Constraints and limits -----------------------------------------------------------------

struct FreezeCase {
    bool frozen;
};
class FrozenYaw : public PhysicsTest, public ::testing::WithParamInterface<FreezeCase> {};

// The pitch matters: a world yaw torque on a tilted body does not lie along one of its own axes,
// so the lock has to hold the heading about world y. The unfrozen case shows that the torque is
// strong enough to turn the body.
TEST_P(FrozenYaw, KeepsTheHeadingUnderAYawTorque) {
    // Pitched forward as on a nose wheelie, in the air.
    GameObject* go = CreateBox("Bike", {0, 5, 0}, {0.5f, 1, 2}, 100);
    go->transform()->setRotation(Quaternion::Euler(25, 30, 0));
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    if (GetParam().frozen) rb->setConstraints(RigidbodyConstraints::FreezeRotationY);
    for (int i = 0; i < 50; ++i) {
        rb->AddTorque({0, 400, 0});
        Steps(1);
    }
    // Also the reference for the second half, which asks whether the body turns on from here once
    // the lock is gone.
    float heading = go->transform()->eulerAngles().y;
    if (GetParam().frozen) EXPECT_NEAR(Mathf::DeltaAngle(heading, 30), 0, 0.1f);
    else EXPECT_GT(std::fabs(Mathf::DeltaAngle(heading, 30)), 5);
    // Releasing the lock lets the same torque turn it.
    rb->setConstraints(RigidbodyConstraints::None);
    for (int i = 0; i < 25; ++i) {
        rb->AddTorque({0, 400, 0});
        Steps(1);
    }
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(go->transform()->eulerAngles().y, heading)), 1);
}
INSTANTIATE_TEST_SUITE_P(Locks, FrozenYaw, ::testing::Values(FreezeCase{true}, FreezeCase{false}));

struct DragCase {
    float drag;  // 1/s
};
class Damping : public PhysicsTest, public ::testing::WithParamInterface<DragCase> {};

// Each step multiplies the velocity by 1 / (1 + dt * drag). For a drag of 2 that is 1 / 1.04^50 =
// 0.141 after 50 steps, leaving 0.70 rad/s of the 5. An exponential law would give 0.135 and miss
// by more than the tolerance, so the test tells the two apart.
TEST_P(Damping, SlowsSpinAndMotionByTheEngineLaw) {
    Rigidbody* rb = CreateSphere("Spinner", {0, 10, 0})->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setAngularDrag(GetParam().drag);
    rb->setDrag(GetParam().drag);
    rb->setAngularVelocity({0, 5, 0});
    rb->setVelocity({4, 0, 0});
    Steps(50);
    float factor = std::pow(1.0f / (1.0f + dt() * GetParam().drag), 50.0f);
    EXPECT_NEAR(rb->angularVelocity().y, 5 * factor, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 4 * factor, 1e-3f);
}
// Zero drag checks that the body keeps its full speed, as the factor is then exactly 1.
INSTANTIATE_TEST_SUITE_P(Drags, Damping, ::testing::Values(DragCase{0}, DragCase{0.5f}, DragCase{2}));

TEST_F(PhysicsTest, MaxAngularVelocityDefaultsToSevenAndMayBeUnlimited) {
    Rigidbody* a = CreateSphere("A", {0, 10, 0})->GetComponent<Rigidbody>();
    Rigidbody* b = CreateSphere("B", {5, 10, 0})->GetComponent<Rigidbody>();
    // Only b has its cap lifted, so a shows the default.
    b->setMaxAngularVelocity(Mathf::Infinity);
    for (Rigidbody* rb : {a, b}) {
        rb->setUseGravity(false);
        rb->setAngularDrag(0);
        // Asks for 100 rad/s directly, independent of inertia, so the capped body must end at 7
        // and the other at the full 100.
        rb->AddTorque({0, 100, 0}, ForceMode::VelocityChange);
    }
    Steps(2);
    EXPECT_NEAR(a->angularVelocity().magnitude(), 7, 1e-3f);
    EXPECT_NEAR(b->angularVelocity().magnitude(), 100, 1e-2f);
}

// Pitched and yawed from the start, so the body's roll axis matches no world axis. A lock that
// worked about world z would let the roll through or hold the wrong rotation.
TEST_F(PhysicsTest, LockedLocalRollIsHeldInTheSolver) {
    CreateFloor();
    GameObject* go = CreateBox("Body", {0, 0.5f, 0}, {0.4f, 1, 2}, 130);
    go->transform()->setRotation(Quaternion::Euler(10, 40, 0));
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->setLockedLocalRotation(LocalAxes::Z);
    rb->setSleepThreshold(0);
    for (int i = 0; i < 100; ++i) {
        rb->AddRelativeTorque({0, 0, 500});  // would roll it over
        Steps(1);
    }
    // Roll stays zero: the body's right axis stays horizontal.
    EXPECT_LT(std::fabs(go->transform()->right().y), 0.01f);
    // The locked axis must carry no spin either: a solver that merely turned the body back after
    // each step could leave some here.
    EXPECT_LT(std::fabs(Vector3::Dot(rb->angularVelocity(), go->transform()->forward())), 1e-3f);
}

// Moves the kinematic box 0.05 m per step, 2.5 m/s, from -3 to 2. Its leading face ends at 2.5, so
// a ball that started at 0 can be beyond 2.4 only by having been pushed.
TEST_F(PhysicsTest, KinematicBodyFollowsMovePositionAndPushes) {
    CreateFloor();
    GameObject* pusher = CreateBox("Pusher", {-3, 0.5f, 0}, {1, 1, 1}, 1);
    Rigidbody* k = pusher->GetComponent<Rigidbody>();
    k->setIsKinematic(true);
    Rigidbody* ball = CreateSphere("Ball", {0, 0.5f, 0})->GetComponent<Rigidbody>();
    for (int i = 0; i < 100; ++i) {
        k->MovePosition(Vector3(-3 + 0.05f * (i + 1), 0.5f, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 2, 1e-4f);
    EXPECT_GT(ball->position().x, 2.4f);
}

// After the write the body makes one step at 1 m/s, hence 50 + dt on x. The velocity is kept in
// world axes: the 90 degree turn must not swing it round to z.
TEST_F(PhysicsTest, WritingTheTransformMovesTheBodyAndKeepsItsVelocity) {
    GameObject* go = CreateSphere("Ball", {0, 10, 0});
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setVelocity({1, 0, 0});
    Steps(5);
    go->transform()->setPosition({50, 20, 0});
    go->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    Steps(1);
    EXPECT_NEAR(go->transform()->position().x, 50 + dt(), 1e-4f);
    EXPECT_NEAR(go->transform()->position().y, 20, 1e-4f);
    EXPECT_LT(AngleBetween(rb->rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

TEST_F(PhysicsTest, SleepsAtRestAndWakesOnForce) {
    CreateFloor();
    Rigidbody* rb = CreateBox("Box", {0, 0.5f, 0})->GetComponent<Rigidbody>();
    Simulate(4);
    EXPECT_TRUE(rb->IsSleeping());
    // An impulse rather than a steady force, so one step is enough to show both the waking and the
    // new speed.
    rb->AddForce({0, 0, 50}, ForceMode::Impulse);
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(rb->velocity().z, 1);
    Rigidbody* never = CreateBox("Awake", {5, 0.5f, 0})->GetComponent<Rigidbody>();
    // The counterpart: a box at rest just as long, which a zero threshold keeps from sleeping.
    never->setSleepThreshold(0);
    Simulate(4);
    EXPECT_FALSE(never->IsSleeping());
}

TEST_F(PhysicsTest, BodiesToldToIgnoreEachOtherAfterOverlappingNoLongerShareAnIsland) {
    // A resting box and a never-sleeping one overlapping it, made to ignore each other only after
    // their first step together: the pair made then must go, or the resting box never sleeps.
    CreateFloor();
    GameObject* resting = CreateBox("Resting", {0, 0.5f, 0});
    GameObject* restless = CreateBox("Restless", {0, 1.2f, 0});
    Rigidbody* r = restless->GetComponent<Rigidbody>();
    r->setUseGravity(false);
    r->setSleepThreshold(0);
    Steps(1);
    // The first step may already have pushed the overlapping boxes apart. Clearing that velocity
    // means that a later change in height can only come from a new push.
    r->setVelocity(Vector3::zero());
    // Taken after the first step and just before the ignore call, so whatever that step moved does
    // not count as drift.
    const float y = restless->transform()->position().y;
    Physics::IgnoreCollision(resting->GetComponent<Collider>(), restless->GetComponent<Collider>());
    Simulate(4);
    EXPECT_TRUE(resting->GetComponent<Rigidbody>()->IsSleeping());
    EXPECT_NEAR(restless->transform()->position().y, y, 1e-3f) << "no push between ignoring colliders";
}

// Feeds in bad values and checks two things: each kind of problem is reported once, and the body
// keeps a usable state.
TEST_F(PhysicsTest, ProblemsAreLoggedOnceAndNaNNeverReachesBullet) {
    LogCapture log;
    GameObject* go = CreateSphere("Broken", {0, 10, 0});
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    Steps(1);
    rb->setMass(0);
    rb->setMass(-1);
    // Two bad masses, one message. The mass must stay positive because forces are divided by it.
    EXPECT_EQ(log.Count(LogLevel::Error, "mass"), 1);
    EXPECT_GT(rb->mass(), 0);
    float nan = std::nanf("");
    rb->AddForce({nan, 0, 0});
    rb->setVelocity({0, nan, 0});
    rb->AddTorque({nan, nan, nan});
    // Three calls of different kinds share a single report, so the count is 1 and not 3.
    EXPECT_EQ(log.Count(LogLevel::Error, "not finite"), 1);
    // The last message has to name the object, or the log would not say which body is at fault.
    EXPECT_NE(log.lines().back().text.find("Broken"), std::string::npos);
    // Goes in through the transform rather than the body, so it takes another path and has its own
    // message, raised when the world is stepped.
    go->transform()->setPosition({nan, 0, 0});
    Steps(2);
    EXPECT_EQ(log.Count(LogLevel::Error, "non-finite position"), 1);
    EXPECT_TRUE(go->transform()->position().IsFinite());
    EXPECT_TRUE(rb->velocity().IsFinite());
    // Three steps of free fall cost only about 2.4 cm, so a ball still near 10 shows that the bad
    // position was dropped and not replaced by the origin.
    EXPECT_NEAR(go->transform()->position().y, 10, 0.5f);
}

TEST_F(PhysicsTest, ChildCollidersFormOneBodyWithAVolumeWeightedCentre) {
    GameObject* root = engine.CreateObject("Dumbbell");
    root->transform()->setPosition({0, 10, 0});
    for (float x : {-1.0f, 3.0f}) {
        GameObject* part = engine.CreateObject("Part", root->transform());
        part->transform()->setLocalPosition({x, 0, 0});
        part->AddComponent<SphereCollider>()->setRadius(x < 0 ? 0.5f : 1.0f);
    }
    // Added after the children, so the body has to gather colliders that already exist below it.
    Rigidbody* rb = root->AddComponent<Rigidbody>();
    Steps(1);
    // Volumes 1:8 -> centre at (-1 + 8*3) / 9.
    EXPECT_NEAR(rb->centerOfMass().x, 23.0f / 9.0f, 1e-4f);
    // A child's collider must report the body on the root, although its own object has none.
    EXPECT_EQ(root->GetComponentsInChildren<Collider>()[0]->attachedRigidbody(), rb);
}

// Builds the same scene in two engines and runs them in turn. State shared between the worlds, or
// an order that depends on something outside the scene, would make them drift apart.
TEST_F(PhysicsTest, IdenticalWorldsStayIdentical) {
    auto build = [this](Engine& e) {
        Engine::Scope s(e);
        GameObject* f = e.CreateObject("Floor");
        f->transform()->setPosition({0, -0.5f, 0});
        f->AddComponent<BoxCollider>()->setSize({50, 1, 50});
        for (int i = 0; i < 5; ++i) {
            GameObject* b = e.CreateObject("Box");
            // The shifts in x and the different yaws make the boxes land unevenly, so the
            // comparison covers tumbling contacts and not just a tidy stack.
            b->transform()->SetPositionAndRotation({0.1f * i, 1.0f + 1.1f * i, 0}, Quaternion::Euler(0, 10.0f * i, 5));
            b->AddComponent<BoxCollider>();
            b->AddComponent<Rigidbody>();
        }
    };
    Engine other;
    build(engine);
    build(other);
    PhysicsWorld& w2 = other.module<PhysicsWorld>();
    for (int i = 0; i < 100; ++i) {
        // The frames alternate instead of running one engine to the end first, so interference
        // between the two worlds has a chance to show.
        engine.Frame(dt());
        other.Frame(dt());
    }
    EXPECT_EQ(world.stepCount(), w2.stepCount());
    // The hash compares state exactly, without a tolerance. The step counts are checked first, so
    // a difference in stepping is told apart from a difference in the physics.
    EXPECT_EQ(world.StateHash(), w2.StateHash());
}

}  // namespace
}  // namespace engine::test
