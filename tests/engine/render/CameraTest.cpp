// Camera projections and the choice of the main camera, with no window (headless screen size).
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"

using namespace engine;

namespace {

// scope is built from engine, so it must be declared after it; members are destroyed in reverse
// order, so the scope ends before the engine does.
struct CameraTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    // The tag and pose are set before AddComponent, so the camera component starts on an object
    // that is already in place.
    Camera* Make(const char* tag, Vector3 pos, Vector3 euler = {}) {
        GameObject* go = GameObject::Create("Camera");
        go->tag = tag;
        go->transform()->setPosition(pos);
        go->transform()->setEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

}  // namespace

TEST_F(CameraTest, WorldToScreenPointMeasuresFromTheBottomLeftInPixels) {
    Camera* cam = Make("MainCamera", {0, 0, 0});
    ASSERT_EQ(cam->pixelWidth(), Screen::width());
    float w = cam->pixelWidth(), h = cam->pixelHeight();
    // With no rotation the camera looks along +z, so a point on that axis lands in the middle of
    // the screen and its z comes back as the distance ahead, 10.
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, w / 2, 1e-3f);
    EXPECT_NEAR(centre.y, h / 2, 1e-3f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    // The top edge of a 60° view at 10 m is 10·tan 30° above the axis; right is +x.
    float top = 10 * Mathf::Tan(30 * Mathf::Deg2Rad);
    EXPECT_NEAR(cam->WorldToScreenPoint({0, top, 10}).y, h, 1e-2f);
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 10}).x, w / 2);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0) << "points behind have negative depth";
}

TEST_F(CameraTest, ScreenPointsTurnBackIntoRaysAndPoints) {
    Camera* cam = Make("MainCamera", {3, 2, -5}, {20, 35, 0});
    for (Vector3 world : {Vector3(0, 0, 0), Vector3(4, 1, 3), Vector3(-2, 5, 8)}) {
        // screen.z holds the depth in front of the camera, so this one vector is enough to get
        // back to the world point as well as to build the ray.
        Vector3 screen = cam->WorldToScreenPoint(world);
        EXPECT_LT((cam->ScreenToWorldPoint(screen) - world).magnitude(), 1e-3f);
        Ray ray = cam->ScreenPointToRay(screen);
        Vector3 toPoint = world - ray.origin;
        // The cross product of two unit vectors has the sine of their angle as its length, so near
        // 0 means parallel. It is also 0 for opposite directions, hence the dot product check that
        // follows.
        EXPECT_LT(Vector3::Cross(ray.direction, toPoint.normalized()).magnitude(), 1e-3f);
        EXPECT_GT(Vector3::Dot(ray.direction, toPoint), 0);
        // Measured along forward and not as a plain distance: a ray away from the middle of the
        // view starts farther from the camera than nearClipPlane, yet still on the plane.
        EXPECT_NEAR(Vector3::Dot(ray.origin - cam->transform()->position(), cam->transform()->forward()),
                    cam->nearClipPlane, 1e-3f)
            << "rays start on the near plane";
    }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* other = Make("Untagged", {});
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = Make("MainCamera", {});
    Camera* second = Make("MainCamera", {});
    EXPECT_EQ(Camera::main(), first);
    first->setEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    // An inactive object takes its camera out of the choice just as disabling the component does.
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    Destroy(other->gameObject());
    // A frame runs between Destroy and the count. The first and second cameras still exist, one
    // disabled and one on an inactive object, so an empty list shows that such cameras are left
    // out.
    engine.Frame(0.016f);
    EXPECT_EQ(Camera::allCameras().size(), 0u);
}

TEST_F(CameraTest, TheHighestDepthAmongEnabledCamerasDrawsAndTheFarPlaneMovesTheProjection) {
    Camera* a = Make("MainCamera", {});
    Camera* b = Make("Untagged", {});
    b->depth = 2;
    SceneRenderer& r = engine.module<SceneRenderer>();
    // b wins on depth although it is untagged; the tag matters for Camera::main, not for which
    // camera draws.
    EXPECT_EQ(r.activeCamera(), b);
    b->setEnabled(false);
    EXPECT_EQ(r.activeCamera(), a);
    // Far clip changes where the depth range ends: 999 m is inside a 1000 m far plane, not a 100 m one.
    a->farClipPlane = 1000;
    // The point is already in camera space, so no view matrix is applied. Dividing z by w gives
    // the depth, which reaches 1 at the far plane.
    Vector4 clip = a->projectionMatrix() * Vector4(0, 0, 999, 1);
    EXPECT_LT(clip.z / clip.w, 1.0f);
    a->farClipPlane = 100;
    clip = a->projectionMatrix() * Vector4(0, 0, 999, 1);
    EXPECT_GT(clip.z / clip.w, 1.0f);
}
