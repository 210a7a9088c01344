/*
 * Checks the constraints that make an object follow or face a weighted set of sources. Each
 * fixture builds its scene and a constraint in SetUp; a test then changes the sources or fields,
 * runs whole frames and reads the object's world pose. Source weights are normalised among
 * themselves, while the constraint's own weight blends from the pose the object had before it was
 * constrained. Tests that keep an offset run one frame before moving the source, so that the
 * offset is taken from the starting pose.
 */
#include "RigFixture.h"
#include "engine/rig/MultiAimConstraint.h"
#include "engine/rig/MultiParentConstraint.h"

using namespace rigtest;

namespace {

// With the sources at x = 0 and x = 2, the object's x shows the share of b directly. The object
// starts at y = 1, so a result at y = 0 proves that it moved.
struct MultiParentTest : RigTest {
    Transform* a = Make("SourceA", {0, 0, 0});
    Transform* b = Make("SourceB", {2, 0, 0});
    Transform* holder = Make("Holder", {0, 0, 0});
    Transform* obj = Make("Object", {0, 1, 0}, holder);
    MultiParentConstraint* mp = nullptr;
    void SetUp() override {
        mp = GameObject::Create("ObjectParent")->AddComponent<MultiParentConstraint>();
        mp->constrainedObject = obj;
        mp->sources = {{a, 1.0f}, {b, 1.0f}};
    }
};

TEST_F(MultiParentTest, FollowsTheWeightedAverageOfItsSources) {
    b->setRotation(Quaternion::Euler(0, 90, 0));
    // Weights are capped at 1 and then divided by their sum. 0.25 and 0.75 give x = 2 * 0.75 = 1.5
    // and a yaw of 67.5; 1 and 3 count as 1 and 1; 0 and 0.5 give b the full share.
    struct Case {
        float wa, wb;  // weights above 1 count as 1
        Vector3 position;
        float yaw;  // degrees
    } cases[] = {{1, 1, {1, 0, 0}, 45},
                 {0.25f, 0.75f, {1.5f, 0, 0}, 67.5f},
                 {1, 3, {1, 0, 0}, 45},
                 {0, 0.5f, {2, 0, 0}, 90},
                 {1, 0, {0, 0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wa << " / " << c.wb);
        mp->sources[0].weight = c.wa;
        mp->sources[1].weight = c.wb;
        Frame();
        EXPECT_TRUE(Near(obj->position(), c.position, 1e-4f));
        // Blending normalised quaternions is not exactly a slerp; within half a degree here.
        EXPECT_NEAR(Quaternion::Angle(obj->rotation(), Quaternion::Euler(0, c.yaw, 0)), 0.0f, 0.5f);
    }
}

TEST_F(MultiParentTest, KeepsItsOffsetToEachSourceWhenAsked) {
    obj->setPosition({0, 0, 1});
    mp->sources = {{a, 1.0f}};
    mp->maintainOffset = true;
    // This frame fixes the offset, 1 m forward of the source, and must not move the object.
    Frame();
    EXPECT_TRUE(Near(obj->position(), {0, 0, 1}, 1e-4f));
    // Moving and turning the source carries the object like a child: forward 1 m becomes right.
    a->SetPositionAndRotation({1, 0, 0}, Quaternion::Euler(0, 90, 0));
    Frame();
    // The offset (0, 0, 1) turned 90 degrees right is (1, 0, 0); added to the source at (1, 0, 0)
    // it gives (2, 0, 0).
    EXPECT_TRUE(Near(obj->position(), {2, 0, 0}, 1e-4f));
    EXPECT_NEAR(Quaternion::Angle(obj->rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.5f);
}

TEST_F(MultiParentTest, MasksAndWeightLimitWhatFollows) {
    holder->setPosition({0, 10, 0});  // the masks act in the parent's space
    obj->setPosition({0, 11, 0});
    mp->sources = {{b, 1.0f}};
    b->SetPositionAndRotation({2, 4, 6}, Quaternion::Euler(0, 90, 0));
    mp->positionAxes = {true, false, true};
    mp->rotationAxes = {true, false, true};
    Frame();
    // In the holder's space the object's y is 11 - 10 = 1. The masked axis keeps that value, so
    // world y stays 11 while x and z follow the source.
    EXPECT_TRUE(Near(obj->position(), {2, 11, 6}, 1e-4f));
    // The source is turned about y only, and y is masked, so no rotation comes through.
    EXPECT_EQ(obj->rotation(), Quaternion::identity());

    // Back to the default masks, which let all axes follow.
    mp->positionAxes = {};
    mp->rotationAxes = {};
    mp->weight = 0.5f;
    for (int i = 0; i < 3; ++i) Frame();
    // Halfway between the object's own (0, 11, 0) and the source at (2, 4, 6). The blend starts
    // from the original pose, not from last frame's result; otherwise three frames would carry it
    // closer to the source.
    EXPECT_TRUE(Near(obj->position(), {1, 7.5f, 3}, 1e-4f));
    EXPECT_NEAR(Quaternion::Angle(obj->rotation(), Quaternion::Euler(0, 45, 0)), 0.0f, 0.5f);
}

TEST_F(MultiParentTest, NoWeightedSourceLeavesTheObject) {
    LogCapture log;
    // Neither entry counts: one has no weight, the other no transform. With nothing to follow the
    // object stays put, and this is not an error.
    mp->sources = {{a, 0.0f}, {nullptr, 1.0f}};
    Frame();
    EXPECT_TRUE(Near(obj->position(), {0, 1, 0}, 1e-6f));
    EXPECT_FALSE(log.HasError());
}

struct MultiAimTest : RigTest {
    Transform* obj = Make("Head", {0, 1, 0});
    Transform* target = Make("LookAt", {0, 1, 5});
    MultiAimConstraint* aim = nullptr;
    void SetUp() override {
        aim = GameObject::Create("HeadAim")->AddComponent<MultiAimConstraint>();
        aim->constrainedObject = obj;
        aim->sources = {{target, 1.0f}};
    }
};

TEST_F(MultiAimTest, PointsItsAimAxisAtTheTarget) {
    struct Case {
        Vector3 aimAxis;
        Vector3 target;
        MultiAimConstraint::WorldUpType up;
    } cases[] = {
        {Vector3::forward(), {3, 1, 3}, MultiAimConstraint::WorldUpType::SceneUp},
        {Vector3::forward(), {-2, 4, 1}, MultiAimConstraint::WorldUpType::SceneUp},
        {Vector3::right(), {0, 3, 5}, MultiAimConstraint::WorldUpType::SceneUp},
        {Vector3::down(), {1, -5, 0}, MultiAimConstraint::WorldUpType::None},
        {Vector3::forward(), {0, 9, 0}, MultiAimConstraint::WorldUpType::SceneUp},  // straight up
        {Vector3::forward(), {0, 1, -4}, MultiAimConstraint::WorldUpType::None},    // straight behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.ToString());
        aim->aimAxis = c.aimAxis;
        aim->worldUpType = c.up;
        target->setPosition(c.target);
        Frame();
        // The chosen axis is taken to world space and compared with the direction from the object,
        // not from the origin: a target at (0, 3, 5) lies along (0, 2, 5).
        EXPECT_LT(Vector3::Angle(obj->rotation() * c.aimAxis, c.target - obj->position()), 0.5f);
        // A target straight up is parallel to the scene's up, which then cannot settle the roll;
        // the result must still hold no NaN.
        EXPECT_TRUE(obj->rotation().IsFinite());
    }
}

TEST_F(MultiAimTest, SceneUpKeepsTheObjectUpright) {
    target->setPosition({4, 3, 4});
    Frame();
    // No roll: the object's right axis stays level.
    EXPECT_NEAR(obj->right().y, 0.0f, 1e-3f);
    // An upside-down object would also have a level right axis, so up is checked too.
    EXPECT_GT(obj->up().y, 0.0f);
}

TEST_F(MultiAimTest, AimsAtTheWeightedAverageOfItsSources) {
    Transform* other = Make("Other", {4, 1, 0});
    aim->sources = {{target, 1.0f}, {other, 1.0f}};  // average (2, 1, 2.5)
    Frame();
    // The object is at (0, 1, 0), so the direction to the average is (2, 0, 2.5).
    EXPECT_LT(Vector3::Angle(obj->forward(), Vector3(2, 0, 2.5f)), 0.5f);
}

TEST_F(MultiAimTest, LimitsHowFarItTurns) {
    target->setPosition({5, 1, 0});  // 90 degrees to the right
    aim->maxLimit = 30.0f;
    for (int i = 0; i < 3; ++i) Frame();  // stays at the limit, frame after frame
    EXPECT_NEAR(Vector3::Angle(obj->forward(), Vector3::forward()), 30.0f, 0.5f);
    // The angle above has no sign; this tells a right turn from a left one.
    EXPECT_GT(obj->forward().x, 0.0f);

    aim->maxLimit = 180.0f;
    aim->weight = 0.5f;
    Frame();
    // Half of the 90 degrees from the original pose. Starting from the 30 degrees held before
    // would give 60.
    EXPECT_NEAR(Vector3::Angle(obj->forward(), Vector3::forward()), 45.0f, 0.5f);
}

TEST_F(MultiAimTest, MaskedAxesKeepTheirAngles) {
    // Only yaw may follow: a target up and to the right turns the head right but not up.
    target->setPosition({5, 6, 5});
    aim->rotationAxes = {false, true, false};
    Frame();
    EXPECT_NEAR(obj->eulerAngles().y, 45.0f, 0.5f);
    // The direction to the target is (5, 5, 5), so without the mask the head would also pitch up.
    EXPECT_NEAR(obj->forward().y, 0.0f, 1e-3f);
}

TEST_F(MultiAimTest, MaintainsTheOffsetItStartedWith) {
    obj->setRotation(Quaternion::Euler(0, 20, 0));  // 20 degrees off the target at the start
    aim->maintainOffset = true;
    Frame();
    EXPECT_NEAR(Quaternion::Angle(obj->rotation(), Quaternion::Euler(0, 20, 0)), 0.0f, 0.5f);
    target->setPosition({5, 1, 0});  // turn the target 90 degrees right
    Frame();
    // The target is now at a yaw of 90, and the kept offset adds its 20.
    EXPECT_NEAR(Quaternion::Angle(obj->rotation(), Quaternion::Euler(0, 110, 0)), 0.0f, 0.5f);
}

}  // namespace
