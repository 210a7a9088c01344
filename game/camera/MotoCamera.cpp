#include "game/camera/MotoCamera.h"

#include <cmath>

#include "engine/physics/Physics.h"
#include "game/bike/MotoController.h"
#include "game/camera/MotoPerfectMouseLook.h"

using namespace engine;

namespace game {

void MotoCamera::Awake() {
    Ref<MotoCamera> self = this;
    ownerListener_ = MotoController::ownerReady().AddListener([self](MotoController* bike) {
        if (self && bike) self->target = bike->transform();
    });
}

void MotoCamera::OnDestroy() {
    MotoController::ownerReady().RemoveListener(ownerListener_);
}

void MotoCamera::Start() {
    perfectMouseLook = GetComponent<MotoPerfectMouseLook>();
}

Vector3 MotoCamera::SwingForPitch(Vector3 lookAt, float dt) {
    pitchShift_ = Vector3::zero();
    if (pitchKeep <= 0) {
        keptPitch = 0;
        return pitchShift_;
    }
    const float noseUp = std::asin(Mathf::Clamp(target->forward().y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    keptPitch += (Mathf::Clamp01(pitchKeep) * noseUp - keptPitch) * Mathf::Clamp01(pitchKeepRate * dt);
    // Swing the chase position round the look-at point in its vertical plane, keeping its reach.
    const Vector3 offset = wantedPosition - lookAt;
    const Vector3 flat(offset.x, 0, offset.z);
    const float reach = offset.magnitude(), across = flat.magnitude();
    if (reach < 1e-4f || across < 1e-4f) return pitchShift_;
    const float elevation = std::atan2(offset.y, across) * Mathf::Rad2Deg;
    const float swung =
        Mathf::Max(elevation - keptPitch, Mathf::Min(pitchKeepLowest, elevation)) * Mathf::Deg2Rad;
    const Vector3 placed =
        lookAt + flat * (reach * std::cos(swung) / across) + Vector3::up() * (reach * std::sin(swung));
    pitchShift_ = placed - wantedPosition;
    return pitchShift_;
}

void MotoCamera::LateUpdate() {
    if (!target) return;
    Transform* cam = transform();
    const float dt = Time::deltaTime();

    wantedHeight = target->position().y + height;
    // The height follow works on where the chase put the camera, before the pitch swing.
    currentHeight = cam->position().y - pitchShift_.y;
    wantedRotationAngle = target->eulerAngles().y;
    currentRotationAngle = cam->eulerAngles().y;
    if (!(perfectMouseLook && perfectMouseLook->movement))
        currentRotationAngle = Mathf::SmoothDampAngle(currentRotationAngle, wantedRotationAngle, yVelocity,
                                                      rotationSnapTime, Mathf::Infinity, dt);
    currentHeight += (wantedHeight - currentHeight) * Mathf::Clamp01(heightDamping * Time::fixedDeltaTime());

    wantedPosition = Vector3(target->position().x, currentHeight, target->position().z);
    usedDistance = Mathf::SmoothDampAngle(usedDistance, distance, zVelocity, 0.1f, Mathf::Infinity, dt);
    wantedPosition +=
        Quaternion::AngleAxis(currentRotationAngle, Vector3::up()) * Vector3(0, 0, -usedDistance);

    const Vector3 lookAt = target->position() + lookAtVector;
    cam->setPosition(wantedPosition + SwingForPitch(lookAt, dt));
    cam->LookAt(lookAt);
    lookAtVector = Vector3(0, lookAtHeight, 0);

    // Keep the view clear: anything between the look-at point and the camera pulls the camera to
    // 2 m in front of it. An obstacle closer than that to the look-at point would put the camera
    // past it, facing away: the camera then keeps a quarter of the way to the obstacle.
    Vector3 from = target->position() + lookAtVector;
    Vector3 toCamera = cam->position() - from;
    if (toCamera.magnitude() <= 1e-5f) return;
    Vector3 dir = toCamera.normalized();
    RaycastHit hit;
    if (Physics::Raycast(from, dir, hit, 0.99f * distance))
        cam->setPosition(from + dir * Mathf::Max(hit.distance - 2.0f, hit.distance * 0.25f));
}

}  // namespace game
