/*
 * Lays a smoothed look over a resting orientation, once per frame in LateUpdate. The drag from
 * LookInput is scaled, eased through _smoothMouse and summed into _mouseAbsolute, which gives the
 * pitch and yaw. When autoRotate is set and the smoothed input has died down, the sum is cleared
 * and the camera's present angles become the new resting orientation, so the next drag starts from
 * there.
 */
#include "game/camera/MotoPerfectMouseLook.h"

#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace game {
namespace {
// Pixels to look units for a finger that is not the mouse: the scale the raw mouse axes use.
constexpr float kFingerAxisScale = 0.1f;

Vector2 EulerXY(const Transform& t) {
    Vector3 e = t.localEulerAngles();
    return {e.x, e.y};
}
}  // namespace

void MotoPerfectMouseLook::Start() {
    targetDirection = EulerXY(*transform());
}

Vector2 MotoPerfectMouseLook::LookInput() {
    // A finger keeps the look until it ends, is cancelled or can no longer be found. Another touch
    // that begins off the interface can take over in that same frame.
    const Touch* finger = lookFinger_ >= 0 ? Input::module().FindTouch(lookFinger_) : nullptr;
    if (!finger || finger->phase == TouchPhase::Ended || finger->phase == TouchPhase::Canceled) {
        lookFinger_ = -1;
        finger = nullptr;
        auto& ui = engine().module<ui::UiSystem>();
        for (const Touch& t : Input::touches())
            if (t.phase == TouchPhase::Began && !ui.Raycast(t.position)) {
                lookFinger_ = t.fingerId;
                finger = &t;
                break;
            }
    }
    if (!finger) return Vector2::zero();
    // The mouse (or the finger the platform reports as the mouse) reads the raw mouse axes;
    // another finger its own movement on the same scale.
    Vector2 mouse(Input::mousePosition().x, Input::mousePosition().y);
    // The limit is a squared distance: the finger counts as the mouse when it is less than half a
    // pixel away.
    if (Input::GetMouseButton(0) && (finger->position - mouse).sqrMagnitude() < 0.25f)
        return {Input::GetAxisRaw("Mouse X"), Input::GetAxisRaw("Mouse Y")};
    return finger->deltaPosition * kFingerAxisScale;
}

void MotoPerfectMouseLook::LateUpdate() {
    Transform* cam = transform();
    Quaternion resting = Quaternion::Euler(targetDirection.x, targetDirection.y, 0);

    Vector2 d = LookInput();
    // Multiplying by smoothing offsets the division in the step below. With sensitivity 2 and
    // smoothing 3, an input of 1 gives d = 6, and the first step from rest is 2.
    d = Vector2(d.x * sensitivity.x * smoothing.x, d.y * sensitivity.y * smoothing.y);
    _smoothMouse.x = Mathf::Lerp(_smoothMouse.x, d.x, Mathf::Clamp01(1.0f / smoothing.x));
    _smoothMouse.y = Mathf::Lerp(_smoothMouse.y, d.y, Mathf::Clamp01(1.0f / smoothing.y));
    _mouseAbsolute += _smoothMouse;

    // A squared length, so the look lets go once the smoothed step is under 1e-5, some frames
    // after the input stops.
    if (_smoothMouse.sqrMagnitude() >= 1e-10f || !autoRotate) {
        movement = true;
        if (clampInDegrees.x < 360)
            _mouseAbsolute.x =
                Mathf::Clamp(_mouseAbsolute.x, -clampInDegrees.x * 0.5f, clampInDegrees.x * 0.5f);
        if (clampInDegrees.y < 360)
            _mouseAbsolute.y =
                Mathf::Clamp(_mouseAbsolute.y, -clampInDegrees.y * 0.5f, clampInDegrees.y * 0.5f);
        Quaternion pitch = Quaternion::AngleAxis(-_mouseAbsolute.y, resting * Vector3::right());
        cam->setLocalRotation(pitch * resting);
        // World up is converted to the camera's local axes after the pitch is set, so the yaw
        // turns about the vertical even when the view is tilted.
        Quaternion yaw =
            Quaternion::AngleAxis(_mouseAbsolute.x, cam->InverseTransformDirection(Vector3::up()));
        cam->setLocalRotation(cam->localRotation() * yaw);
    } else {
        targetDirection = EulerXY(*cam);
        _mouseAbsolute = Vector2::zero();
        movement = false;
    }
}

}  // namespace game
