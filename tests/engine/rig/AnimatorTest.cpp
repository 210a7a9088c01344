/*
 * Plays short pose clips on a three-bone chain and checks the bones after whole engine frames.
 * Each frame delivers pending triggers, shows the pose at the current clip time and then advances
 * that time, so a pose for time t appears one step after the clock reaches it. Clips write local
 * rotations, and positions only where a key has one. Constraints run after the animator in the
 * same frame and have the last word on the bones.
 */
#include "RigFixture.h"
#include "engine/rig/Animator.h"
#include "engine/rig/TwoBoneIKConstraint.h"

using namespace rigtest;

namespace {

// Make takes world positions, so the local ones are differences: the spine sits 1.2 - 1.0 = 0.2 m
// above the hips. The Animator is on the hips and finds the other bones below it by name.
struct AnimatorTest : RigTest {
    Transform* hips = Make("Hips", {0, 1, 0});
    Transform* spine = Make("Spine", {0, 1.2f, 0}, hips);
    Transform* head = Make("Head", {0, 1.6f, 0}, spine);
    Animator* animator = hips->gameObject()->AddComponent<Animator>();

    // One clip of each kind: "bow" runs once over 1 s, "sway" loops and ends on the key it starts
    // with so the wrap has no jump, and "crouch" is a still pose.
    void SetUp() override {
        PoseClip bow{"bow", false, {}};
        bow.AddKey("Spine", {0.0f, Quaternion::identity()});
        bow.AddKey("Spine", {1.0f, Quaternion::Euler(90, 0, 0)});
        animator->AddClip(bow);
        PoseClip sway{"sway", true, {}};
        sway.AddKey("Spine", {0.0f, Quaternion::Euler(0, 0, -20)});
        sway.AddKey("Spine", {0.5f, Quaternion::Euler(0, 0, 20)});
        sway.AddKey("Spine", {1.0f, Quaternion::Euler(0, 0, -20)});
        animator->AddClip(sway);
        PoseClip crouch{"crouch", false, {}};
        crouch.SetPose("Hips", Quaternion::Euler(10, 0, 0), {0, 0.7f, 0});
        crouch.SetPose("Head", Quaternion::Euler(-10, 0, 0));
        animator->AddClip(crouch);
    }
    void Step(float dt) { engine.Frame(dt); }
};

// Degrees between the bone's local rotation and q; local because that is what the clips key.
float AngleTo(Transform* t, Quaternion q) {
    return Quaternion::Angle(t->localRotation(), q);
}

TEST_F(AnimatorTest, AppliesTheClipPoseInterpolatedOverTime) {
    ASSERT_TRUE(animator->Play("bow"));
    Step(0.25f);  // shows the clip's start, then advances
    EXPECT_LT(AngleTo(spine, Quaternion::identity()), 0.1f);
    Step(0.25f);
    // The second frame shows 0.25 s, a quarter of the way to 90 degrees: 22.5.
    EXPECT_LT(AngleTo(spine, Quaternion::Euler(22.5f, 0, 0)), 0.1f);
    for (int i = 0; i < 6; ++i) Step(0.25f);  // past the end: a clip that does not loop holds its last key
    EXPECT_LT(AngleTo(spine, Quaternion::Euler(90, 0, 0)), 0.1f);
    EXPECT_FLOAT_EQ(animator->time(), 1.0f);
}

TEST_F(AnimatorTest, LoopsAndFollowsSpeed) {
    animator->speed = 2.0f;
    animator->Play("sway");
    Step(0.2f);
    Step(0.2f);  // 0.4 s of clip
    // 0.4 s is 80% of the way from -20 at 0 s to 20 at 0.5 s: -20 + 40 * 0.8 = 12.
    EXPECT_LT(AngleTo(spine, Quaternion::Euler(0, 0, 12)), 0.1f);
    for (int i = 0; i < 3; ++i) Step(0.2f);      // 1.6 s: wrapped to 0.6 s
    EXPECT_NEAR(animator->time(), 0.0f, 1e-4f);  // 2.0 s after this frame's advance
    // 0.6 s is 20% into the way back from 20 to -20: 20 - 40 * 0.2 = 12, the same angle on the
    // other half of the swing.
    EXPECT_LT(AngleTo(spine, Quaternion::Euler(0, 0, 12)), 0.1f);
}

TEST_F(AnimatorTest, StillPoseSetsRotationsAndPositions) {
    animator->Play("crouch");
    Step(0.1f);
    EXPECT_TRUE(Near(hips->localPosition(), {0, 0.7f, 0}, 1e-5f));
    EXPECT_LT(AngleTo(hips, Quaternion::Euler(10, 0, 0)), 0.1f);
    EXPECT_LT(AngleTo(head, Quaternion::Euler(-10, 0, 0)), 0.1f);
    EXPECT_TRUE(Near(spine->localPosition(), {0, 0.2f, 0}, 1e-5f));  // no position key: untouched
}

TEST_F(AnimatorTest, TriggerFiresItsEventOnce) {
    std::vector<std::string> fired;
    animator->triggered.AddListener([&](std::string name) { fired.push_back(name); });
    animator->SetTrigger("Wheelie");
    animator->SetTrigger("Wheelie");  // set twice before it fires: still one event
    animator->SetTrigger("Cancelled");
    // Resetting before a frame has run withdraws the trigger, so its event never fires.
    animator->ResetTrigger("Cancelled");
    EXPECT_TRUE(animator->GetTrigger("Wheelie"));
    for (int i = 0; i < 3; ++i) Step(0.1f);
    EXPECT_EQ(fired, std::vector<std::string>{"Wheelie"});
    // Firing clears the trigger, which is why the later steps add no events.
    EXPECT_FALSE(animator->GetTrigger("Wheelie"));
    animator->SetTrigger("Wheelie");  // and again once set again
    Step(0.1f);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(AnimatorTest, TriggerListenerCanStartAClipThatShowsTheSameFrame) {
    // The trigger's name is used as the clip's name. Play is called from inside the listener, and
    // the pose shows at once because triggers are delivered before the pose is applied.
    animator->triggered.AddListener([&](std::string name) { animator->Play(name); });
    animator->SetTrigger("crouch");
    Step(0.1f);
    EXPECT_EQ(animator->currentClip(), "crouch");
    EXPECT_TRUE(Near(hips->localPosition(), {0, 0.7f, 0}, 1e-5f));
}

TEST_F(AnimatorTest, BadClipsAndNamesAreReported) {
    LogCapture log;
    EXPECT_FALSE(animator->Play("nope"));
    EXPECT_TRUE(log.HasError("nope"));
    // A failed Play selects nothing.
    EXPECT_EQ(animator->currentClip(), "");

    PoseClip broken{"broken", false, {}};
    broken.AddKey("Spine", {0.0f, Quaternion::Euler(0, 30, 0)});
    // A key with a NaN time cannot be placed on the time line. Only this key is dropped, so the
    // first one remains and holds 30 degrees at any time.
    broken.AddKey("Spine", {NAN, Quaternion::identity()});
    broken.SetPose("Tail", Quaternion::identity());
    animator->AddClip(broken);
    EXPECT_TRUE(log.HasError("dropped 1 bad keys"));
    // No bone is called "Tail". That is logged but does not make Play fail.
    EXPECT_TRUE(animator->Play("broken"));
    EXPECT_TRUE(log.HasError("Tail"));
    Step(0.1f);  // the bones that exist still move
    EXPECT_LT(AngleTo(spine, Quaternion::Euler(0, 30, 0)), 0.1f);
}

// The animator poses the arm every frame and the IK corrects it after, in the same frame.
TEST_F(AnimatorTest, ConstraintsAdjustTheAnimatedPose) {
    Transform* arm = Make("Arm", {0, 1.4f, 0}, spine);
    Transform* fore = Make("ForeArm", {0, 1.4f, 1}, arm);
    Transform* hand = Make("Hand", {0, 1.4f, 2}, fore);
    Transform* target = Make("Grip", {1, 1.4f, 1});
    PoseClip reach{"reach", true, {}};
    reach.SetPose("Arm", Quaternion::identity());
    reach.SetPose("ForeArm", Quaternion::identity());
    animator->AddClip(reach);
    animator->Play("reach");
    auto* ik = GameObject::Create("ArmIK")->AddComponent<TwoBoneIKConstraint>();
    ik->root = arm;
    ik->mid = fore;
    ik->tip = hand;
    ik->target = target;
    ik->weight = 0.5f;
    for (int i = 0; i < 3; ++i) {
        Step(0.1f);
        // Half weight puts the hand midway between its posed place (0, 1.4, 2) and the grip (1,
        // 1.4, 1). Were the IK to run first, the clip would straighten the arm again and leave the
        // hand at z = 2.
        EXPECT_TRUE(Near(hand->position(), {0.5f, 1.4f, 1.5f}, 1e-3f)) << i;
    }
}

}  // namespace
