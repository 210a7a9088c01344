/*
 * Builds small jointed assemblies, steps the engine and checks that locked axes hold, limits stop
 * a body, drives settle, and sleeping or orphaned joints react as they should. Lock fills in a
 * joint's six motions, and MakeBike assembles the three-body bike that the driving, steering,
 * leaning, pose and destruction tests share. Settings go on before stepping, and the results are
 * read back through anchorSeparation, currentRotation, currentPosition or the transforms. Drift
 * tests keep the worst value seen over the run rather than the last one, so a brief stretch cannot
 * hide behind a good final pose.
 */
#include "PhysicsFixture.h"

namespace engine::test {
namespace {

using M = ConfigurableJointMotion;

// Writes all six motions at once, so a test does not lean on a default it did not state. The order
// is linear x, y, z, then angular x, y, z. The joint is handed back for chaining.
ConfigurableJoint* Lock(ConfigurableJoint* j, M x, M y, M z, M ax, M ay, M az) {
    j->xMotion = x;
    j->yMotion = y;
    j->zMotion = z;
    j->angularXMotion = ax;
    j->angularYMotion = ay;
    j->angularZMotion = az;
    return j;
}

// A body on two jointed sphere wheels (axles free about x, everything else locked).
struct Bike {
    GameObject* body;
    GameObject* front;
    GameObject* rear;
    // Both joints sit on the wheels and name the body as the connected side, so destroying the
    // body removes the far end of each.
    ConfigurableJoint* frontJoint;
    ConfigurableJoint* rearJoint;
};
Bike MakeBike(PhysicsTest& t, Engine& e, Vector3 at) {
    Bike b;
    b.body = e.CreateObject("Body");
    b.body->transform()->setPosition(at + Vector3(0, 0.6f, 0));
    b.body->AddComponent<BoxCollider>()->setSize({0.3f, 0.4f, 1.2f});
    Rigidbody* rb = b.body->AddComponent<Rigidbody>();
    rb->setMass(130);
    rb->setSolverIterations(20);
    // A zero threshold keeps the bodies awake, so a quiet phase cannot stop the solver and flatter
    // the measured drift.
    rb->setSleepThreshold(0);
    // Two wheels in line give no sideways support; holding the body's local roll keeps the bike
    // upright.
    rb->setLockedLocalRotation(LocalAxes::Z);
    rb->setMaxAngularVelocity(Mathf::Infinity);
    for (int i = 0; i < 2; ++i) {
        GameObject* w = e.CreateObject(i == 0 ? "Front" : "Rear");
        w->transform()->setPosition(at + Vector3(0, 0.3f, i == 0 ? 0.66f : -0.66f));
        w->AddComponent<SphereCollider>()->setRadius(0.3f);
        Rigidbody* wr = w->AddComponent<Rigidbody>();
        wr->setMass(10);
        wr->setSleepThreshold(0);
        // The default cap of 7 rad/s would limit a 0.3 m wheel to 7 * 0.3 = 2.1 m/s. The driving
        // test wants more than 5 m/s, which is about 17 rad/s.
        wr->setMaxAngularVelocity(Mathf::Infinity);
        wr->setSolverIterations(20);
        auto* j = w->AddComponent<ConfigurableJoint>();
        j->setConnectedBody(rb);
        // Angular x is the axle. The other five axes stay locked, so the wheel can spin but
        // neither steer, lean nor slide against the body.
        Lock(j, M::Locked, M::Locked, M::Locked, M::Free, M::Locked, M::Locked);
        (i == 0 ? b.front : b.rear) = w;
        (i == 0 ? b.frontJoint : b.rearJoint) = j;
    }
    return b;
}

TEST_F(PhysicsTest, LockedAxesOfADrivenBikeDriftLessThanAMillimetreInTenSeconds) {
    CreateFloor(1000);
    Bike b = MakeBike(*this, engine, {0, 0, 0});
    Rigidbody* body = b.body->GetComponent<Rigidbody>();
    Rigidbody* rear = b.rear->GetComponent<Rigidbody>();
    Steps(1);
    for (Collider* w : {b.front->GetComponent<Collider>(), b.rear->GetComponent<Collider>()})
        Physics::IgnoreCollision(w, b.body->GetComponent<Collider>());
    float worst = 0;
    for (int i = 0; i < 500; ++i) {
        // In this left-handed frame a positive torque about right rolls the wheel forwards, so it
        // works with the push on the body, and both load the joints. Both vectors are taken afresh
        // in each step because the bike may turn.
        rear->AddTorque(b.body->transform()->right() * 150.0f);
        body->AddForce(b.body->transform()->forward() * 300.0f);
        Steps(1);
        worst = std::max({worst, b.frontJoint->anchorSeparation(), b.rearJoint->anchorSeparation()});
    }
    // Guards the drift check below: a bike that stood still would keep its anchors together
    // without proving anything.
    EXPECT_GT(body->velocity().z, 5) << "the bike should be driving";
    EXPECT_LT(worst, 1e-3f);
}

TEST_F(PhysicsTest, PendulumOnTheWorldKeepsItsLockedAnchor) {
    GameObject* bob = CreateBox("Bob", {0, 5, 0}, {0.3f, 0.3f, 0.3f}, 2);
    bob->GetComponent<Rigidbody>()->setSolverIterations(20);
    auto* j = bob->AddComponent<ConfigurableJoint>();  // no connected body: the world
    // The anchor is in the bob's local space: 2 m above a centre at y 5 puts the fixed world point
    // at (0, 7, 0).
    j->setAnchor({0, 2, 0});
    Lock(j, M::Locked, M::Locked, M::Locked, M::Free, M::Free, M::Free);
    bob->GetComponent<Rigidbody>()->setVelocity({1.5f, 0, 0.5f});
    float worst = 0;
    for (int i = 0; i < 500; ++i) {
        Steps(1);
        worst = std::max(worst, j->anchorSeparation());
    }
    EXPECT_LT(worst, 1e-3f);
    // Measures the rod from the transform, independently of anchorSeparation, so a joint that
    // misreported its own error would still be caught.
    EXPECT_NEAR((bob->transform()->position() - Vector3(0, 7, 0)).magnitude(), 2, 1e-3f);
}

TEST_F(PhysicsTest, EachIslandIsSolvedWithTheIterationsOfItsOwnBodies) {
    // Two identical chains of light links under a heavy weight, apart from each other: the one
    // asking for a single iteration stretches, the other holds, and the second chain's count does
    // not spill over to the first.
    auto chain = [&](float x, int iterations) {
        std::vector<ConfigurableJoint*> joints;
        Rigidbody* above = nullptr;
        for (int i = 0; i < 8; ++i) {
            // Links stand 0.5 m apart but are 0.4 m tall, which leaves a gap of 0.1 m, so contacts
            // do not help to carry the load. The last link weighs ten times the others, and the
            // top joint bears 7 * 0.5 + 5 = 8.5 kg.
            GameObject* link = CreateBox("Link", {x, 10.0f - 0.5f * i, 0}, {0.2f, 0.4f, 0.2f}, i == 7 ? 5.0f : 0.5f);
            Rigidbody* rb = link->GetComponent<Rigidbody>();
            rb->setSolverIterations(iterations);
            rb->setSleepThreshold(0);
            auto* j = link->AddComponent<ConfigurableJoint>();
            j->setConnectedBody(above);  // the first hangs from the world
            // Half the spacing, so the anchor lies midway between this link's centre and that of
            // the link above.
            j->setAnchor({0, 0.25f, 0});
            Lock(j, M::Locked, M::Locked, M::Locked, M::Free, M::Free, M::Free);
            joints.push_back(j);
            // Must come after setConnectedBody, or a link would be connected to itself instead of
            // to the one before it.
            above = rb;
        }
        return joints;
    };
    auto loose = chain(-5, 1);
    auto firm = chain(5, 30);
    float worstLoose = 0, worstFirm = 0;
    for (int i = 0; i < 25; ++i) {
        Steps(1);
        for (auto* j : loose) worstLoose = std::max(worstLoose, j->anchorSeparation());
        for (auto* j : firm) worstFirm = std::max(worstFirm, j->anchorSeparation());
    }
    EXPECT_LT(worstFirm, 0.01f);
    // The loose chain is the control. If one iteration count served the whole world, both chains
    // would stretch alike and this ratio would fail, even where the absolute bound above still
    // held.
    EXPECT_GT(worstLoose, 5 * worstFirm);
}

struct LimitCase {
    const char* name;
    float spring;  // N/m of the limit spring (0: hard limit)
};
class LinearLimit : public PhysicsTest, public ::testing::WithParamInterface<LimitCase> {};

// The body floats without gravity and is thrown upwards at 3 m/s, 0.06 m per step, so it meets the
// 0.1 m limit in the second step. On the soft limit, 10 kg at 3 m/s against 1000 N/m would run
// sqrt(10 * 9 / 1000) = 0.3 m past it undamped. The damper shortens that, yet leaves it well
// beyond the 0.15 m asked for.
TEST_P(LinearLimit, HoldsOrBouncesBack) {
    GameObject* go = CreateBox("Slider", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 10);
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setSleepThreshold(0);
    auto* j = go->AddComponent<ConfigurableJoint>();
    Lock(j, M::Locked, M::Limited, M::Locked, M::Locked, M::Locked, M::Locked);
    j->linearLimit.limit = 0.1f;
    j->linearLimitSpring.spring = GetParam().spring;
    // The damper belongs to the limit spring, so the hard case leaves both at zero.
    j->linearLimitSpring.damper = GetParam().spring > 0 ? 100 : 0;
    Steps(1);
    rb->setVelocity({0, 3, 0});
    float highest = 0;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        highest = std::max(highest, go->transform()->position().y - 5);
    }
    float final = go->transform()->position().y - 5;
    if (GetParam().spring > 0) {
        EXPECT_GT(highest, 0.15f) << "a soft limit lets the body past";
        EXPECT_LT(final, 0.1f + 0.01f) << "and pulls it back";
    } else {
        EXPECT_LT(highest, 0.1f + 0.01f) << "a hard limit holds";
    }
    // Applies to both cases: a body thrown back with no gravity drifts down through the range, and
    // the lower end has to hold it too.
    EXPECT_GT(final, -0.1f - 0.01f);
}
// GoogleTest accepts only letters, digits and underscores in these generated names, and they must
// be unique, so keep the name fields to that.
INSTANTIATE_TEST_SUITE_P(Springs, LinearLimit,
                         ::testing::Values(LimitCase{"soft", 1000}, LimitCase{"hard", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A limb hanging from the world by its top end, its angles limited to a range: swung hard it
// stops at either end of the range; swung gently within the range it moves exactly as on a free
// joint.
struct RangeCase {
    const char* name;
    float spin;   // rad/s about x at the start
    float bound;  // degrees the swing about x must stay within
    bool inside;  // the swing stays inside the range: compared with a free joint
};
class AngularRange : public PhysicsTest, public ::testing::WithParamInterface<RangeCase> {};

// Swings two equal limbs 5 m apart, one limited and one free, from the same start, so the free one
// shows what the limit changes. Without drag, 3 rad/s lifts a limb to about 35 degrees, inside the
// 40 degree range. At 15 rad/s it has energy enough to go over the top, so the limit must act.
TEST_P(AngularRange, HoldsAtEitherEndAndLeavesTheInsideAlone) {
    auto limb = [&](float x, M motion) {
        GameObject* go = CreateBox("Limb", {x, 5, 0}, {0.1f, 0.6f, 0.1f}, 1);
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        rb->setSolverIterations(4);  // as a ragdoll's parts
        rb->setSleepThreshold(0);
        rb->setMaxAngularVelocity(Mathf::Infinity);
        auto* j = go->AddComponent<ConfigurableJoint>();
        j->setAnchor({0, 0.3f, 0});
        Lock(j, M::Locked, M::Locked, M::Locked, motion, motion, motion);
        // The x range has separate low and high ends, while y and z take one symmetric value. A
        // sign mix-up between the x ends is why both swing directions are tested.
        j->lowAngularXLimit.limit = -40;
        j->highAngularXLimit.limit = 40;
        j->angularYLimit.limit = j->angularZLimit.limit = 10;
        return j;
    };
    ConfigurableJoint* limited = limb(0, M::Limited);
    ConfigurableJoint* free = limb(5, M::Free);
    Steps(1);
    const Vector3 w{GetParam().spin, 0, 0};
    for (ConfigurableJoint* j : {limited, free}) {
        Rigidbody* rb = j->GetComponent<Rigidbody>();
        rb->setAngularVelocity(w);
        // The centre lies 0.3 m below the pivot, so its velocity has to match the spin: for 15
        // rad/s about x it is (0, 0, -4.5) m/s. With spin alone the locked anchor would have to
        // correct the mismatch in the first step and change the swing.
        rb->setVelocity(Vector3::Cross(w, Vector3(0, -0.3f, 0)));  // turning about the top end
    }
    // Brings the Euler angle into a signed range around zero, so 350 degrees reads as -10 and the
    // absolute value is the distance from rest.
    auto angle = [](ConfigurableJoint* j) { return Mathf::DeltaAngle(0, j->currentRotation().eulerAngles().x); };
    float widest = 0, apart = 0;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        widest = std::max(widest, Mathf::Abs(angle(limited)));
        apart = std::max(apart, Mathf::Abs(angle(limited) - angle(free)));
    }
    EXPECT_LT(widest, GetParam().bound);
    // A gentle swing must match the free one almost exactly, which catches a limit that pushes or
    // damps before its end is reached. For the hard swings a large gap proves that the limit took
    // part.
    if (GetParam().inside) EXPECT_LT(apart, 0.01f) << "degrees from the free swing";
    else EXPECT_GT(apart, 5.0f) << "the limit never acted";
}
INSTANTIATE_TEST_SUITE_P(Swings, AngularRange,
                         ::testing::Values(RangeCase{"forwards", 15, 40 + 2, false},
                                           RangeCase{"backwards", -15, 40 + 2, false},
                                           RangeCase{"gentle", 3, 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SlerpCase {
    Quaternion target;
};
class SlerpDrive : public PhysicsTest, public ::testing::WithParamInterface<SlerpCase> {};

// With gravity off, the drive alone decides where the limb comes to rest. Damper over spring is
// 100 / 1000 = 0.1 s, so three seconds is about thirty time constants for so light a limb.
TEST_P(SlerpDrive, SettlesOnTheTargetRotation) {
    GameObject* go = CreateBox("Limb", {0, 5, 0}, {0.2f, 0.8f, 0.2f}, 1);
    go->GetComponent<Rigidbody>()->setUseGravity(false);
    auto* j = go->AddComponent<ConfigurableJoint>();
    Lock(j, M::Locked, M::Locked, M::Locked, M::Free, M::Free, M::Free);
    j->rotationDriveMode = RotationDriveMode::Slerp;
    j->slerpDrive = {1000, 100, 2000};  // the ragdoll's numbers, 1 kg parts: stiff and heavily damped
    j->targetRotation = GetParam().target;
    Simulate(3);
    EXPECT_LT(AngleBetween(j->currentRotation(), GetParam().target), 1.0f);
    // Guards against a limb that merely passes through the target at the moment of the check.
    EXPECT_LT(go->GetComponent<Rigidbody>()->angularVelocity().magnitude(), 0.05f);
}
// A single axis, a mix of three, and a turn beyond 90 degrees, where Euler pitch would fold back.
// The test compares whole rotations for that reason.
INSTANTIATE_TEST_SUITE_P(Targets, SlerpDrive,
                         ::testing::Values(SlerpCase{Quaternion::AngleAxis(40, {0, 1, 0})},
                                           SlerpCase{Quaternion::Euler(20, -30, 10)},
                                           SlerpCase{Quaternion::AngleAxis(120, {1, 0, 0})}));

// A driven limb that has settled and sleeps: a new target wakes it and it follows; a new limit
// on an axis wakes it and holds it.
TEST_F(PhysicsTest, ASleepingJointWakesForANewTargetOrLimit) {
    GameObject* go = CreateBox("Limb", {0, 5, 0}, {0.2f, 0.8f, 0.2f}, 1);
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    auto* j = go->AddComponent<ConfigurableJoint>();
    // Limited from the start but as wide as 90 degrees, so the later change touches the limit
    // values alone and not the motions.
    Lock(j, M::Locked, M::Locked, M::Locked, M::Limited, M::Limited, M::Limited);
    j->lowAngularXLimit.limit = -90;
    j->highAngularXLimit.limit = 90;
    j->angularYLimit.limit = j->angularZLimit.limit = 90;
    j->rotationDriveMode = RotationDriveMode::Slerp;
    j->slerpDrive = {1000, 100, 2000};
    j->targetRotation = Quaternion::AngleAxis(30, {1, 0, 0});
    Simulate(4);
    // An assertion rather than an expectation: the wake-up checks below would mean nothing for a
    // limb that had not fallen asleep.
    ASSERT_TRUE(rb->IsSleeping());

    j->targetRotation = Quaternion::AngleAxis(-50, {1, 0, 0});
    // The target is a plain assignment on the joint, so the change is looked for after a step has
    // had the chance to notice it.
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping()) << "a new target left the limb asleep";
    Simulate(4);
    EXPECT_LT(AngleBetween(j->currentRotation(), j->targetRotation), 1.0f);
    ASSERT_TRUE(rb->IsSleeping());

    // A range of 20 degrees either way, while the drive still pulls towards 50: the limit pushes
    // the limb back (the drive's force is bounded, the limit's is not, but with the few solver
    // iterations of a limb they meet part way).
    j->lowAngularXLimit.limit = -20;
    j->highAngularXLimit.limit = 20;
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping()) << "a new limit left the limb asleep";
    Simulate(4);
    // The old rest was at 50 degrees, so staying under 45 shows that the limit acts without
    // demanding that it win outright at 20.
    EXPECT_LT(Mathf::Abs(Mathf::DeltaAngle(0, j->currentRotation().eulerAngles().x)), 45) << "the new limit did not act";
}

TEST_F(PhysicsTest, PositionDriveIsAnImplicitSpring) {
    // Fork-like: a 5 kg body on y against a 20 kN/m spring under gravity, settling at m g / k.
    GameObject* go = CreateBox("Fork", {0, 5, 0}, {0.2f, 0.5f, 0.2f}, 5);
    auto* j = go->AddComponent<ConfigurableJoint>();
    Lock(j, M::Locked, M::Free, M::Locked, M::Locked, M::Locked, M::Locked);
    // The damping needs the implicit form: 800 * 0.02 / 5 = 3.2, so an explicit damper would
    // multiply the velocity by 1 - 3.2 = -2.2 in each step and blow up. The huge last value leaves
    // the drive's force practically unbounded.
    j->yDrive = {20000, 800, 3.4e38f};
    Simulate(3);
    // The expected sag is 49.05 / 20000, about 2.45 mm, so the tolerance of 0.2 mm is under a
    // tenth of it.
    EXPECT_NEAR(j->currentPosition().y, 5 * 9.81f / 20000, 2e-4f);  // the world's anchor sits above: +y
}

TEST_F(PhysicsTest, ReassigningTheAxisAfterTurningAWheelKeepsItOnItsAxle) {
    CreateFloor(1000);
    Bike b = MakeBike(*this, engine, {0, 0, 0});
    Steps(1);
    Physics::IgnoreCollision(b.front->GetComponent<Collider>(), b.body->GetComponent<Collider>());
    Physics::IgnoreCollision(b.rear->GetComponent<Collider>(), b.body->GetComponent<Collider>());
    Rigidbody* rear = b.rear->GetComponent<Rigidbody>();
    float worst = 0;
    for (int i = 0; i < 300; ++i) {
        float steer = 20.0f * std::sin(i * 0.05f);
        Quaternion bodyRot = b.body->transform()->rotation();
        // Sets the steered pose outright from the body's rotation, which also drops the angle the
        // wheel has rolled through; for a sphere that makes no difference to the contact. The
        // order matters: turn the wheel, reassign the axis, then step, because the joint's other
        // angles are locked.
        b.front->transform()->setRotation(bodyRot * Quaternion::Euler(0, steer, 0));
        b.frontJoint->setAxis({1, 0, 0});
        rear->AddTorque(b.body->transform()->right() * 100.0f);
        Steps(1);
        worst = std::max(worst, b.frontJoint->anchorSeparation());
    }
    EXPECT_LT(worst, 5e-3f);
    // The steered wheel turned the bike.
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(0, b.body->transform()->eulerAngles().y)), 2);
}

TEST_F(PhysicsTest, RotationWritesTakeJointedBodiesAlongWhenAsked) {
    CreateFloor(1000);
    Bike carried = MakeBike(*this, engine, {0, 0, 0});
    Bike pulled = MakeBike(*this, engine, {5, 0, 0});
    // The one difference between the two bikes. They stand 5 m apart, so the pulled bike serves as
    // a control under the same lean and torque.
    carried.body->GetComponent<Rigidbody>()->setCarryJointedBodies(true);
    Steps(1);
    for (Bike* b : {&carried, &pulled})
        for (GameObject* w : {b->front, b->rear})
            Physics::IgnoreCollision(w->GetComponent<Collider>(), b->body->GetComponent<Collider>());
    Simulate(0.5f);
    // Weave the lean ±30° at 0.25 Hz by writing the body's roll every step.
    float worst[2] = {0, 0};
    for (int i = 0; i < 200; ++i) {
        // Two hundred steps of 0.02 s make 4 s, one full cycle; the lean peaks at 30 degrees at i
        // = 50.
        float lean = 30.0f * std::sin(2 * Mathf::PI * 0.25f * i * dt());
        for (Bike* b : {&carried, &pulled}) {
            Vector3 e = b->body->transform()->eulerAngles();
            // Replaces the roll and keeps the pitch and heading the simulation has reached, so the
            // bike can go on driving.
            b->body->transform()->setRotation(Quaternion::Euler(e.x, e.y, lean));
            b->rear->GetComponent<Rigidbody>()->AddTorque(b->body->transform()->right() * 100.0f);
        }
        Steps(1);
        for (int k = 0; k < 2; ++k) {
            Bike& b = k == 0 ? carried : pulled;
            worst[k] = std::max({worst[k], b.frontJoint->anchorSeparation(), b.rearJoint->anchorSeparation()});
        }
    }
    EXPECT_LT(worst[0], 1e-3f);
    EXPECT_LT(worst[0], 0.5f * worst[1]) << "without carrying, the joints have to pull the wheels along";
    // The last write was at i = 199, about -0.94 degrees. Roll is locked in the solver, so the
    // step that followed must leave it as written.
    EXPECT_NEAR(Mathf::DeltaAngle(0, carried.body->transform()->eulerAngles().z),
                30.0f * std::sin(2 * Mathf::PI * 0.25f * 199 * dt()), 0.01f);
}

TEST_F(PhysicsTest, SetPoseCarryingJointedMovesTheWholeAssemblyNow) {
    Bike b = MakeBike(*this, engine, {0, 0, 0});
    for (GameObject* go : {b.body, b.front, b.rear}) go->GetComponent<Rigidbody>()->setUseGravity(false);
    Steps(1);
    b.front->GetComponent<Rigidbody>()->setAngularVelocity({10, 0, 0});
    Rigidbody* body = b.body->GetComponent<Rigidbody>();
    Quaternion turn = Quaternion::AngleAxis(90, Vector3::up());
    // Turning about the rear wheel takes the front wheel's offset (0, 0, 1.32) to (1.32, 0, 0),
    // hence (1.32, 0.3, -0.66) in the world. The same turn takes a spin about +x to -z. Both are
    // read before the next step, since the move must take effect at once.
    body->SetRotationAboutCarryingJointed(turn, b.rear->transform()->position());
    EXPECT_NEAR((b.front->transform()->position() - Vector3(1.32f, 0.3f, -0.66f)).magnitude(), 0, 1e-4f);
    EXPECT_NEAR(b.front->GetComponent<Rigidbody>()->angularVelocity().z, -10, 1e-3f);  // spin turned with it
    Steps(1);
    EXPECT_LT(b.frontJoint->anchorSeparation(), 1e-3f);
    EXPECT_LT(b.rearJoint->anchorSeparation(), 1e-3f);
}

TEST_F(PhysicsTest, JointSetUpProblemsAreReportedButTheWorldIsAllowed) {
    // Has to exist before the faulty joints do, so that messages from their set-up are counted.
    LogCapture log;
    GameObject* lonely = engine.CreateObject("NoBody");
    lonely->AddComponent<ConfigurableJoint>();
    GameObject* ok = CreateBox("Hanging", {0, 5, 0});
    auto* j = ok->AddComponent<ConfigurableJoint>();
    Steps(3);
    // Three steps but one message: the problem must not be logged again in each step.
    EXPECT_EQ(log.Count(LogLevel::Error, "NoBody"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Hanging"), 0);
    EXPECT_TRUE(j->active());
    GameObject* self = CreateBox("Self", {5, 5, 0});
    auto* js = self->AddComponent<ConfigurableJoint>();
    js->setConnectedBody(self->GetComponent<Rigidbody>());
    Steps(3);
    EXPECT_EQ(log.Count(LogLevel::Error, "own Rigidbody"), 1);
}

TEST_F(PhysicsTest, DestroyingTheConnectedBodyTurnsTheJointOff) {
    Bike b = MakeBike(*this, engine, {0, 0, 0});
    Steps(1);
    engine.Destroy(b.body);
    Steps(2);
    // A joint created without a connected body hangs from the world, so one that loses its body
    // has to turn off rather than fall into that case.
    EXPECT_FALSE(b.frontJoint->active());
    // The wheel falls freely rather than hanging from the world.
    float y = b.front->transform()->position().y;
    // Ten steps are 0.2 s, in which a free body drops about 0.2 m, far more than the centimetre
    // asked for.
    Steps(10);
    EXPECT_LT(b.front->transform()->position().y, y - 0.01f);
}

}  // namespace
}  // namespace engine::test
