/*
 * Registers cameras with the scene renderer while they are enabled and converts points between
 * world, viewport and screen space. The static lookups read the renderer's camera list. World
 * points go through the view and projection matrices, while the way back is computed directly from
 * the field of view and aspect. Viewport coordinates run from 0 to 1 across the view, and z is the
 * depth along the camera's forward axis.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"

namespace engine {

namespace {
SceneRenderer* RendererOf(Engine* e) {
    return e ? e->findModule<SceneRenderer>() : nullptr;
}
}  // namespace

void Camera::OnEnable() {
    // The flag keeps repeated enables from registering the camera twice.
    if (!registered_) engine().module<SceneRenderer>().Register(this);
    registered_ = true;
}

void Camera::OnDisable() {
    if (registered_)
        if (auto* r = RendererOf(&engine())) r->Unregister(this);
    registered_ = false;
}

void Camera::OnDestroy() {
    // Does nothing more if the camera was already disabled, because the flag is then false.
    OnDisable();
}

Camera* Camera::main() {
    SceneRenderer* r = RendererOf(Engine::currentOrNull());
    if (!r) return nullptr;
    // With several tagged cameras, the first in the renderer's list wins.
    for (Camera* c : r->cameras())
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    SceneRenderer* r = RendererOf(Engine::currentOrNull());
    return r ? r->cameras() : std::vector<Camera*>{};
}

int Camera::pixelWidth() const {
    Window* w = engine().findModule<Window>();
    return w && w->isOpen() ? w->width() : Screen::width();
}

int Camera::pixelHeight() const {
    Window* w = engine().findModule<Window>();
    return w && w->isOpen() ? w->height() : Screen::height();
}

float Camera::aspect() const {
    // A positive aspect_ overrides the computed ratio; a zero height gives 1 instead of a division
    // by zero.
    if (aspect_ > 0) return aspect_;
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / h : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // Unit scale keeps a scaled transform from distorting the view.
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    // The clamps keep near positive and far beyond it: 0 and 0 become 0.0001 and 0.0011.
    float n = Mathf::Max(nearClipPlane, 1e-4f);
    float f = Mathf::Max(farClipPlane, n + 1e-3f);
    return Matrix4x4::Perspective(fieldOfView, aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4(v.x, v.y, v.z, 1);
    // Keeps w away from zero but preserves its sign. Afterwards -1..1 maps to 0..1, so 0.5 becomes
    // 0.75.
    float w = Mathf::Abs(clip.w) < 1e-6f ? (clip.w < 0 ? -1e-6f : 1e-6f) : clip.w;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    float t = Mathf::Tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    float z = viewport.z;
    // Half the view height at depth z is t * z. With a 60 degree field of view and z = 10,
    // viewport y = 1 lies about 5.77 above the axis.
    Vector3 local((viewport.x * 2 - 1) * t * aspect() * z, (viewport.y * 2 - 1) * t * z, z);
    const Transform* tr = transform();
    return tr->position() + tr->rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint({screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z});
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    // The incoming z is ignored; the ray starts on the near plane and points away from the camera
    // position.
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    return Ray(nearPoint, nearPoint - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay({screen.x / pixelWidth(), screen.y / pixelHeight(), 0});
}

}  // namespace engine
