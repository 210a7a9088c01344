/*
 * Checks the two-bone IK on a straight arm whose target starts on the tip. A test bends the chain,
 * moves the target or sets weights and offsets, then runs frames and reads world positions. The
 * solver only rotates bones, so their lengths must survive, and it blends from the pose found
 * before solving, so repeated frames do not drift. The parameterised part feeds it setups it
 * cannot solve and expects an untouched pose with a single error.
 */
#include <cmath>

#include "RigFixture.h"
#include "engine/rig/TwoBoneIKConstraint.h"

using namespace rigtest;

namespace {

// A chain of two 1 m bones from the origin along +z, and a target.
struct TwoBoneIKTest : RigTest {
    Transform* root = Make("Arm", {0, 0, 0});
    Transform* mid = Make("ForeArm", {0, 0, 1}, root);
    Transform* tip = Make("Hand", {0, 0, 2}, mid);
    Transform* target = Make("Target", {0, 0, 2});
    TwoBoneIKConstraint* ik = nullptr;

    // No hint is set here, so the bend direction comes from the pose unless a test adds one.
    void SetUp() override {
        ik = GameObject::Create("ArmIK")->AddComponent<TwoBoneIKConstraint>();
        ik->root = root;
        ik->mid = mid;
        ik->tip = tip;
        ik->target = target;
    }
    // Holds only for the unscaled 1 m chain; a test that scales the arm or changes its bones
    // measures the lengths itself.
    void ExpectBoneLengthsKept() {
        EXPECT_NEAR((mid->position() - root->position()).magnitude(), 1.0f, 1e-3f);
        EXPECT_NEAR((tip->position() - mid->position()).magnitude(), 1.0f, 1e-3f);
    }
};

struct HintCase {
    const char* name;
    Vector3 hint;
    Vector3 bendSide;  // the mid must lie at least 0.3 m along this direction off the root-tip line
};

TEST_F(TwoBoneIKTest, ReachesTargetAndBendsTowardsTheHint) {
    const HintCase cases[] = {
        {"left", {-1, 0, 0.7f}, Vector3::left()},
        {"right", {1, 0, 0.7f}, Vector3::right()},
        {"up", {0, 1, 0.7f}, Vector3::up()},
        {"down, target off axis", {0, -1, 0.5f}, Vector3::down()},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* hint = Make("Hint", c.hint);
        ik->hint = hint;
        // The case's name picks the goal: "off axis" in it selects the one to the side. A goal 1.4
        // m away puts the elbow sqrt(1 - 0.7 * 0.7) = 0.71 m off the line, well above the 0.3
        // asked for.
        Vector3 goal = std::string(c.name).find("off axis") != std::string::npos ? Vector3(0.4f, 0, 1.3f)
                                                                                 : Vector3(0, 0, 1.4f);
        target->setPosition(goal);
        Frame();
        EXPECT_TRUE(Near(tip->position(), goal, 1e-3f));
        Vector3 line = (goal - root->position()).normalized();
        // Removes the part along the root-goal line, leaving how far and to which side the elbow
        // sticks out.
        Vector3 off = Vector3::ProjectOnPlane(mid->position() - root->position(), line);
        EXPECT_GT(Vector3::Dot(off, c.bendSide), 0.3f) << mid->position().ToString();
        ExpectBoneLengthsKept();
        // The next case assigns a new hint before another frame runs, so the constraint is not
        // evaluated with the destroyed one.
        Destroy(hint->gameObject());
    }
}

TEST_F(TwoBoneIKTest, HintFlipsAnElbowBentTheOtherWay) {
    // 0.6 and 0.8 keep the upper bone at 1 m. The tip is a child of mid and moves with it, so it
    // must be placed afterwards.
    mid->setPosition({0.6f, 0, 0.8f});  // bent right
    tip->setPosition({0, 0, 1.6f});
    ik->hint = Make("Hint", {-1, 0, 0.8f});
    target->setPosition({0, 0, 1.5f});
    Frame();
    EXPECT_TRUE(Near(tip->position(), {0, 0, 1.5f}, 1e-3f));
    // With the target at 1.5 m the elbow is sqrt(1 - 0.75 * 0.75) = 0.66 m off the line, now on
    // the hint's side.
    EXPECT_LT(mid->position().x, -0.5f);
    EXPECT_NEAR(mid->position().y, 0.0f, 1e-3f);
}

TEST_F(TwoBoneIKTest, WorksUnderAMovedTurnedAndScaledParent) {
    Transform* body = Make("Body", {3, 1, -2});
    body->setRotation(Quaternion::Euler(20, 130, -10));
    body->setLocalScale({2, 2, 2});
    root->SetParent(body, false);  // the 1 m bones become 2 m
    // The goal is about 1.3 units from the root in the body's space, within the 2 units of reach.
    Vector3 goal = body->TransformPoint({0.5f, 0, 1.2f});
    target->setPosition(goal);
    ik->hint = Make("Hint", body->TransformPoint({0, 1, 0.6f}));
    Frame();
    EXPECT_TRUE(Near(tip->position(), goal, 1e-3f));
    EXPECT_NEAR((mid->position() - root->position()).magnitude(), 2.0f, 1e-3f);
    // Measured in the body's space, where the hint lies towards +y whatever the body's rotation.
    EXPECT_GT(body->InverseTransformPoint(mid->position()).y, 0.2f);
}

TEST_F(TwoBoneIKTest, WithoutHintKeepsTheBendPlaneOfThePose) {
    // Bend the elbow towards +x first, then ask for a closer target on the chain's line.
    mid->setPosition({0.6f, 0, 0.8f});
    tip->setPosition({0, 0, 1.6f});
    target->setPosition({0, 0, 1.2f});
    Frame();
    EXPECT_TRUE(Near(tip->position(), {0, 0, 1.2f}, 1e-3f));
    // Coming closer bends the elbow further on the same side: from 0.6 to sqrt(1 - 0.6 * 0.6) =
    // 0.8.
    EXPECT_GT(mid->position().x, 0.6f);
    EXPECT_NEAR(mid->position().y, 0.0f, 1e-3f);
}

TEST_F(TwoBoneIKTest, WeightBlendsWithThePose) {
    target->setPosition({1, 0, 1});
    // Weights are held to 0..1, so 7 acts as 1 and -1 as 0. At 0.5 the tip goes to the midpoint of
    // (0, 0, 2) and (1, 0, 1), with the bones still at full length.
    struct Case {
        float weight;
        Vector3 tip;
    } cases[] = {
        {0.0f, {0, 0, 2}}, {0.5f, {0.5f, 0, 1.5f}}, {1.0f, {1, 0, 1}}, {7.0f, {1, 0, 1}}, {-1.0f, {0, 0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        ik->weight = c.weight;
        // Several frames: a bone nobody re-poses must not creep further each frame.
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_TRUE(Near(tip->position(), c.tip, 1e-3f));
        ExpectBoneLengthsKept();
    }
    ik->weight = 0.0f;
    Frame();
    EXPECT_TRUE(Near(mid->position(), {0, 0, 1}, 1e-4f));
    // At weight 0 the root has its first rotation back exactly, with nothing left over from the
    // solved frames.
    EXPECT_EQ(root->localRotation(), Quaternion::identity());
}

TEST_F(TwoBoneIKTest, UnreachableTargetStraightensTheChainTowardsIt) {
    const Vector3 far[] = {{3, 0, 0}, {0, 5, 5}, {0, 0, 9}, {-2, -2, -2}};
    // The upper bone becomes about 0.94 m long while the lower stays 1 m, since the tip moves
    // along with mid. The loop therefore measures both lengths instead of assuming 1.
    mid->setPosition({0.5f, 0, 0.8f});  // start bent, so straightening is visible
    for (Vector3 goal : far) {
        SCOPED_TRACE(goal.ToString());
        target->setPosition(goal);
        Frame();
        Vector3 dir = goal.normalized();
        float upper = (mid->position() - root->position()).magnitude();
        float lower = (tip->position() - mid->position()).magnitude();
        EXPECT_TRUE(Near(mid->position(), dir * upper, 1e-3f));
        EXPECT_TRUE(Near(tip->position(), dir * (upper + lower), 2e-3f));
    }
}

TEST_F(TwoBoneIKTest, TipTakesTheTargetRotationByItsWeight) {
    target->setPosition({0.5f, 0, 1.5f});
    target->setRotation(Quaternion::Euler(0, 90, 0));
    ik->targetRotationWeight = 0.5f;
    Frame();
    // Half of the way from the tip's own world rotation, identity, to the target's 90 degrees. How
    // far the arm bent does not enter into it.
    EXPECT_NEAR(Quaternion::Angle(tip->rotation(), Quaternion::Euler(0, 45, 0)), 0.0f, 0.5f);

    ik->targetRotationWeight = 1.0f;
    ik->targetPositionWeight = 0.0f;
    Frame();
    // Position and rotation have separate weights: the arm returns to its pose while the hand
    // still turns fully.
    EXPECT_TRUE(Near(tip->position(), {0, 0, 2}, 1e-3f));
    EXPECT_NEAR(Quaternion::Angle(tip->rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.5f);
}

TEST_F(TwoBoneIKTest, MaintainedOffsetsKeepTheTipWhereItWasAgainstTheTarget) {
    tip->setRotation(Quaternion::Euler(30, 0, 0));
    target->setPosition({0, 0, 2.2f});  // 0.2 m beyond the tip
    ik->maintainTargetPositionOffset = true;
    ik->maintainTargetRotationOffset = true;
    Frame();
    EXPECT_TRUE(Near(tip->position(), {0, 0, 2}, 1e-3f));
    target->SetPositionAndRotation({0.6f, 0, 1.6f}, Quaternion::Euler(0, 90, 0));
    Frame();
    // The position offset (0, 0, -0.2) is added in world space. Turned with the target it would
    // have put the tip at (0.4, 0, 1.6).
    EXPECT_TRUE(Near(tip->position(), {0.6f, 0, 1.4f}, 1e-3f));
    // The rotation offset is applied after the target's rotation, so the 30 degree tilt turns with
    // the target.
    EXPECT_NEAR(Quaternion::Angle(tip->rotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(30, 0, 0)),
                0.0f, 0.5f);
}

// setup is a plain function pointer, so its lambdas can capture nothing and get the fixture as an
// argument. error is a part of the expected message.
struct DegenerateCase {
    const char* name;
    void (*setup)(TwoBoneIKTest&);
    const char* error;
};

struct TwoBoneIKDegenerateTest : TwoBoneIKTest, ::testing::WithParamInterface<DegenerateCase> {};

const DegenerateCase kDegenerate[] = {
    {"ZeroLengthUpperBone",
     [](TwoBoneIKTest& f) {
         // The tip moves along with mid, so only the upper bone loses its length.
         f.mid->setPosition({0, 0, 0});
     },
     "zero-length"},
    {"ZeroLengthLowerBone",
     [](TwoBoneIKTest& f) {
         f.tip->setPosition({0, 0, 1});
     },
     "zero-length"},
    {"TargetOnTheRoot",
     [](TwoBoneIKTest& f) {
         f.target->setPosition({0, 0, 0});
     },
     "on the root"},
    {"NoTarget", [](TwoBoneIKTest& f) { f.ik->target = nullptr; }, "needs root, mid, tip and target"},
    {"TipNotBelowMid", [](TwoBoneIKTest& f) { f.tip->SetParent(nullptr); }, "below"},
    {"NonFiniteTarget",
     [](TwoBoneIKTest& f) {
         f.target->setPosition({NAN, 0, 1});
     },
     "not finite"},
};

TEST_P(TwoBoneIKDegenerateTest, KeepsThePoseAndLogsOnce) {
    const DegenerateCase& c = GetParam();
    // Runs before the snapshot below, so the pose to be kept is the already broken one.
    c.setup(*this);
    Vector3 before[] = {root->position(), mid->position(), tip->position()};
    Quaternion rotBefore[] = {root->rotation(), mid->rotation(), tip->rotation()};
    LogCapture log;
    for (int i = 0; i < 4; ++i) Frame();
    Transform* chain[] = {root, mid, tip};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near(chain[i]->position(), before[i], 1e-5f)) << i;
        // Exact equality: a refused solve must not write even a nearly equal rotation.
        EXPECT_EQ(chain[i]->rotation(), rotBefore[i]) << i;
    }
    // Four frames, one error. As the total is 1, the two counts below show that this same message
    // names both the constraint's object and the reason.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "ArmIK"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, c.error), 1);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// a new case's name must follow that.
INSTANTIATE_TEST_SUITE_P(Cases, TwoBoneIKDegenerateTest, ::testing::ValuesIn(kDegenerate),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
