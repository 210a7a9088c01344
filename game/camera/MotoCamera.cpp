#include "game/camera/MotoCamera.h"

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

void MotoCamera::LateUpdate() {
    if (!target) return;
    Transform* cam = transform();
    const float dt = Time::deltaTime();

    wantedHeight = target->position().y + height;
    currentHeight = cam->position().y;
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

    cam->setPosition(wantedPosition);
    cam->LookAt(target->position() + lookAtVector);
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
