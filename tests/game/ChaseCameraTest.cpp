// The chase camera and its look-around on a plain target, without a bike.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "game/camera/MotoCamera.h"
#include "game/camera/MotoPerfectMouseLook.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;  // one physics step per frame

struct Chase : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    GameObject* targetObject = GameObject::Create("Target");
    GameObject* camObject = GameObject::Create("Camera");
    game::MotoCamera* chase = camObject->AddComponent<game::MotoCamera>();
    game::MotoPerfectMouseLook* look = camObject->AddComponent<game::MotoPerfectMouseLook>();

    void SetUp() override {
        chase->distance = 6;
        chase->height = 2;
        chase->lookAtHeight = 1;
        look->autoRotate = true;
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(kDt);
    }
    Vector3 Cam() const { return camObject->transform()->position(); }
    float CamHeading() const { return camObject->transform()->eulerAngles().y; }
    float HorizontalDistance() const {
        Vector3 d = Cam() - targetObject->transform()->position();
        return Vector2(d.x, d.z).magnitude();
    }
};

TEST_F(Chase, WithoutATargetNothingMovesNotEvenForAnObstacle) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->setPosition({0, 1, -3});
    wall->AddComponent<BoxCollider>()->setSize({10, 10, 0.5f});
    camObject->transform()->SetPositionAndRotation({1, 2, -6}, Quaternion::Euler(5, 10, 0));
    Frame(30);
    EXPECT_EQ(Cam(), Vector3(1, 2, -6));
    EXPECT_NEAR(CamHeading(), 10, 1e-3f);
    EXPECT_EQ(chase->usedDistance, 0);
}

TEST_F(Chase, HeightFollowsAtItsDampingPerPhysicsSecond) {
    struct Case {
        float damping;
        float firstStep;  // m climbed in the first frame from 0 toward 2
    };
    for (Case c : {Case{2, 2 * 2 * kDt}, Case{10, 2 * 10 * kDt}, Case{100, 2.0f}}) {
        SCOPED_TRACE(c.damping);
        chase->heightDamping = c.damping;
        chase->target = nullptr;
        camObject->transform()->setPosition({0, 0, -6});
        chase->target = targetObject->transform();
        Frame();
        EXPECT_NEAR(Cam().y, c.firstStep, 1e-4f);
    }
}

TEST_F(Chase, DistanceApproachesWithATenthOfASecondSmoothingAfterAChange) {
    chase->target = targetObject->transform();
    // The reference: the same critically damped smoothing, step by step.
    float used = 0, velocity = 0;
    for (int i = 0; i < 5; ++i) {
        Frame();
        used = Mathf::SmoothDamp(used, 6, velocity, 0.1f, Mathf::Infinity, kDt);
        EXPECT_NEAR(HorizontalDistance(), used, 1e-3f);
    }
    Frame(50);
    EXPECT_NEAR(HorizontalDistance(), 6, 1e-3f);
    chase->distance = 3;
    used = 6;
    velocity = 0;
    for (int i = 0; i < 10; ++i) {
        Frame();
        used = Mathf::SmoothDamp(used, 3, velocity, 0.1f, Mathf::Infinity, kDt);
        EXPECT_NEAR(HorizontalDistance(), used, 1e-3f);
    }
    EXPECT_LT(HorizontalDistance(), 3.3f);  // 0.2 s: most of the way
    Frame(50);
    EXPECT_NEAR(HorizontalDistance(), 3, 1e-3f);
}

TEST_F(Chase, LooksAtThePointAboveTheTargetFromBehindIt) {
    targetObject->transform()->SetPositionAndRotation({10, 0, 5}, Quaternion::Euler(0, 90, 0));
    chase->target = targetObject->transform();
    chase->heightDamping = 1e6f;  // height at once
    Frame(200);
    EXPECT_NEAR(Cam().x, 4, 0.05f);  // 6 m behind a target heading east
    EXPECT_NEAR(Cam().z, 5, 0.05f);
    EXPECT_NEAR(Cam().y, 2, 1e-3f);
    Vector3 toLook = (Vector3(10, 1, 5) - Cam()).normalized();
    EXPECT_GT(Vector3::Dot(camObject->transform()->forward(), toLook), 0.9999f);
}

// A nose-up target swings the view down round the look-at point by the kept share of its pitch,
// so the camera looks up at it; the height follow does not drift with the swing.
TEST_F(Chase, KeepsItsShareOfTheTargetsPitch) {
    chase->heightDamping = 1e6f;
    chase->target = targetObject->transform();
    auto elevation = [&] {
        Vector3 d = Cam() - Vector3(0, 1, 0);
        return std::atan2(d.y, Vector2(d.x, d.z).magnitude()) * Mathf::Rad2Deg;
    };
    Frame(200);
    const float level = elevation();  // atan(1 / 6): 9.5 degrees above the look-at point
    EXPECT_NEAR(level, 9.46f, 0.05f);
    targetObject->transform()->setRotation(Quaternion::Euler(-30, 0, 0));  // 30 degrees nose up
    Frame(200);
    EXPECT_NEAR(elevation(), level, 0.05f) << "a chase that keeps no pitch stays level";
    chase->pitchKeep = 0.5f;
    Frame(200);
    EXPECT_NEAR(chase->keptPitch, 15, 0.05f);
    EXPECT_NEAR(elevation(), level - 15, 0.1f);
    const float y = Cam().y;
    Frame(100);
    EXPECT_NEAR(Cam().y, y, 1e-3f);
    Vector3 toLook = (Vector3(0, 1, 0) - Cam()).normalized();
    EXPECT_GT(Vector3::Dot(camObject->transform()->forward(), toLook), 0.9999f);
    // Back on both wheels the view comes back level.
    targetObject->transform()->setRotation(Quaternion::identity());
    Frame(200);
    EXPECT_NEAR(elevation(), level, 0.1f);
}

TEST_F(Chase, HeadingHoldsWhileTheLookTurnsAndResumesWhenItStops) {
    chase->target = targetObject->transform();
    Frame(100);
    ASSERT_NEAR(CamHeading(), 0, 0.5f);
    // A drag on the open screen turns the view; meanwhile the target turns round.
    Input::module().InjectTouchBegin(0, {600, 400});
    Frame();
    targetObject->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    float x = 600;
    for (int i = 0; i < 20; ++i) {
        x += 3;
        Input::module().InjectTouchMove(0, {x, 400});
        Frame();
        EXPECT_TRUE(look->movement);
    }
    float turned = Mathf::DeltaAngle(0, CamHeading());
    EXPECT_GT(turned, 20);  // turned by the drag, rightwards
    EXPECT_LT(turned, 80);  // and not pulled round to the target's 90
    // The finger stops: the look lets go and the heading follow takes over from where it is.
    Input::module().InjectTouchEnd(0);
    Frame(60);  // the smoothed input dies away
    EXPECT_FALSE(look->movement);
    Frame(200);
    EXPECT_NEAR(Mathf::DeltaAngle(CamHeading(), 90), 0, 0.5f);
}

TEST_F(Chase, ALookThatStartsOnAControlDoesNotTurnTheView) {
    chase->target = targetObject->transform();
    Frame(50);
    // Without autoRotate the look holds its own orientation: only input would change it.
    look->autoRotate = false;
    Frame();
    Quaternion before = camObject->transform()->rotation();
    EXPECT_EQ(look->LookInput(), Vector2::zero());
    EXPECT_TRUE(look->movement);
    Frame(5);
    EXPECT_GT(Quaternion::Dot(before, camObject->transform()->rotation()), 0.99999f);
}

TEST_F(Chase, AnObstacleBetweenTheLookAtPointAndTheCameraPullsItTwoMetresInFront) {
    targetObject->transform()->setPosition({0, 0, 0});
    chase->target = targetObject->transform();
    chase->heightDamping = 1e6f;
    Frame(100);
    Vector3 free = Cam();
    // A wall 4.5 m behind the target, across the line of sight.
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->setPosition({0, 1.5f, -4.75f});
    wall->AddComponent<BoxCollider>()->setSize({20, 10, 0.5f});
    Physics::SyncTransforms();
    Frame();
    Vector3 from(0, 1, 0);
    Vector3 dir = (free - from).normalized();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(from, dir, hit, 6));
    Vector3 want = hit.point - 2.0f * dir;
    EXPECT_NEAR((Cam() - want).magnitude(), 0, 0.01f);
    EXPECT_GT(Cam().z, -4.5f);  // on the target's side of the wall
}

TEST_F(Chase, AnObstacleRightBehindTheTargetNeverPutsTheCameraPastIt) {
    chase->target = targetObject->transform();
    chase->heightDamping = 1e6f;
    Frame(100);
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->setPosition({0, 1.5f, -1.25f});  // its face 1 m behind the target
    wall->AddComponent<BoxCollider>()->setSize({20, 10, 0.5f});
    Physics::SyncTransforms();
    Frame();
    // Still between the target and the wall, looking at the target.
    EXPECT_LT(Cam().z, 0);
    EXPECT_GT(Cam().z, -1);
    Vector3 toLook = (Vector3(0, 1, 0) - Cam()).normalized();
    EXPECT_GT(Vector3::Dot(camObject->transform()->forward(), toLook), 0.999f);
}

}  // namespace
