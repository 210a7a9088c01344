/*
 * Pins down the conventions of the vector, quaternion, matrix and curve types: left-handed axes,
 * angles in degrees, the order in which Euler angles combine, and the results at clamps and seams.
 * Expected values are either worked out by hand or built a second way from simpler operations.
 * Where several sets of angles describe one rotation, the rotations themselves are compared.
 */
#include <gtest/gtest.h>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Matrix4x4.h"

using namespace engine;

// The tolerance is absolute and per component, because float trigonometry leaves small residues
// where the exact answer is 0.
static void ExpectVec(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Math, AxesAreLeftHandedAndRotationsFollowTheUsualEngine) {
    // Turning right (positive yaw) takes forward to right; positive pitch takes forward down.
    ExpectVec(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
    ExpectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    // Positive roll about forward takes up to the left.
    ExpectVec(Quaternion::Euler(0, 0, 90) * Vector3::up(), Vector3::left());
    ExpectVec(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
}

TEST(Math, EulerAppliesZThenXThenY) {
    Quaternion q = Quaternion::Euler(30, 45, 60);
    // In a quaternion product the rightmost factor acts first, so this reads as roll, then pitch,
    // then yaw.
    Quaternion manual = Quaternion::AngleAxis(45, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                        Quaternion::AngleAxis(60, Vector3::forward());
    EXPECT_TRUE(q == manual);
}

TEST(Math, EulerRoundTripsIntoZeroTo360) {
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{80, 190, 359}, {80, 190, 359}},
        {{0, 720 + 15, 0}, {0, 15, 0}},
        {{-45, 0, 0}, {315, 0, 0}},
        {{100, 0, 0}, {80, 180, 180}},  // past vertical: the same rotation, other angles
    };
    for (auto& c : cases) {
        // Angles come back wrapped, so -10 reads 350 and 735 reads 15. Pitch stays within 90
        // degrees of level: 100 returns as 180 - 100 = 80, with yaw and roll each turned by 180.
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectVec(e, c.out, 2e-3f);
        EXPECT_TRUE(Quaternion::Euler(e) == Quaternion::Euler(c.in));
    }
    // Straight up: still a valid decomposition of the same rotation.
    Quaternion up = Quaternion::Euler(-90, 30, 0);
    EXPECT_TRUE(Quaternion::Euler(up.eulerAngles()) == up);
}

TEST(Math, LookRotationAndFromTo) {
    // The direction has length √2, so it need not be normalised by the caller.
    Quaternion q = Quaternion::LookRotation(Vector3(1, 0, 1), Vector3::up());
    ExpectVec(q.eulerAngles(), {0, 45, 0});
    ExpectVec(q * Vector3::forward(), Vector3(1, 0, 1).normalized());
    // World up is parallel to this view direction and could not fix the roll, so forward serves as
    // the up hint.
    Quaternion down = Quaternion::LookRotation(Vector3::down(), Vector3::forward());
    ExpectVec(down * Vector3::forward(), Vector3::down());
    ExpectVec(down * Vector3::up(), Vector3::forward());
    ExpectVec(Quaternion::FromToRotation(Vector3::up(), Vector3::right()) * Vector3::up(), Vector3::right());
    // Opposite vectors have a zero cross product and no single turning axis. Any half turn that
    // carries up to down is accepted.
    ExpectVec(Quaternion::FromToRotation(Vector3::up(), Vector3::down()) * Vector3::up(), Vector3::down());
}

TEST(Math, SlerpAngleAndInverse) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90, 1e-3);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45, 1e-3);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Lerp(a, b, 0.5f)), 45, 1e-2);
    EXPECT_TRUE(b * Quaternion::Inverse(b) == Quaternion::identity());
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 10)), 10, 1e-3);
}

TEST(Math, DeltaAngleAndSmoothDampAngleTakeTheShortWayAcrossTheSeam) {
    // The plain difference is -340, and adding a full turn gives the short way, +20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    // Exactly half a turn could go either way, and it comes out positive.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-30, 360), 330);
    // The velocity is carried from call to call, so each motion needs its own variable, starting
    // at 0.
    float v = 0, angle = 350;
    for (int i = 0; i < 200; ++i) angle = Mathf::SmoothDampAngle(angle, 10, v, 0.3f, Mathf::Infinity, 0.02f);
    EXPECT_NEAR(Mathf::DeltaAngle(angle, 10), 0, 0.01);
    // The result is not wrapped, so the angle settles near 370 instead of jumping to 10.
    EXPECT_GT(angle, 359.0f);  // went up through 360, never down through 180
    // The first step moves towards 370, not back towards 10 through 180.
    float v2 = 0;
    float first = Mathf::SmoothDampAngle(350, 10, v2, 0.3f, Mathf::Infinity, 0.02f);
    EXPECT_GT(first, 350);
}

TEST(Math, SmoothDampReachesTargetWithoutOvershoot) {
    float v = 0, x = 0, maxSeen = 0;
    for (int i = 0; i < 300; ++i) {
        x = Mathf::SmoothDamp(x, 1, v, 0.2f, Mathf::Infinity, 0.02f);
        // Tracks the peak over all steps, since the final value alone would hide a brief
        // overshoot.
        maxSeen = std::max(maxSeen, x);
    }
    EXPECT_NEAR(x, 1, 1e-3);
    EXPECT_LE(maxSeen, 1.0f);
    Vector3 vv, p;
    for (int i = 0; i < 300; ++i) p = Vector3::SmoothDamp(p, {1, 2, 3}, vv, 0.2f, Mathf::Infinity, 0.02f);
    ExpectVec(p, {1, 2, 3}, 1e-3f);
}

TEST(Math, ScalarHelpers) {
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1);
    // The factor 2 is clamped to 1, unlike in the unclamped version on the next line.
    EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20);
    EXPECT_EQ(Mathf::Round(2.5f), 2);  // ties to even
    EXPECT_EQ(Mathf::Round(3.5f), 4);
    EXPECT_EQ(Mathf::Sign(0), 1);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::right()), 90, 1e-4);
    // Seen from above, turning clockwise is positive, matching the sign of yaw.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, 1e-4);
    ExpectVec(Vector3::Project({1, 1, 0}, Vector3::right()), {1, 0, 0});
    ExpectVec(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
}

TEST(Math, MatrixInverseAndTrs) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
    Vector3 p(0.5f, -1, 4);
    ExpectVec(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    ExpectVec(m.MultiplyPoint3x4(Vector3::zero()), {1, 2, 3});
}

TEST(Math, CurveIsHermiteBetweenKeysAndClampedOutside) {
    AnimationCurve c({Keyframe(0, 0, 0, 0), Keyframe(1, 1, 0, 0)});
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(2), 1);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
    // At t = 0.25 this is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(c.Evaluate(0.25f), 0.15625f, 1e-6);  // flat tangents: 3t^2 - 2t^3
    AnimationCurve line = AnimationCurve::Linear(0, 10, 2, 30);
    // The arguments are start time, start value, end time and end value: 10 + 20 * 0.5 / 2 = 15.
    EXPECT_NEAR(line.Evaluate(0.5f), 15, 1e-4);
    // The last two numbers of a key are its incoming and outgoing slope. From (0, 0) to (1, 2) the
    // chord's slope is also 2, so the cubic becomes a line.
    AnimationCurve three({Keyframe(0, 0, 0, 2), Keyframe(1, 2, 2, 0), Keyframe(3, 2, 0, 0)});
    EXPECT_NEAR(three.Evaluate(1), 2, 1e-6);
    EXPECT_NEAR(three.Evaluate(0.5f), 1.0f, 1e-4);  // straight line where both tangents are 2
    // A curve without keys gives 0 instead of reading a missing key.
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3), 0);
}
