#include "game/camera/FollowCamera.h"

#include "game/bike/MotoController.h"

using namespace engine;

namespace game {

void FollowCamera::LateUpdate() {
    if (!target && followLocalBike && MotoController::Owner) {
        target = MotoController::Owner->transform();
        transform()->setPosition(target->position() + Quaternion::Euler(0, target->eulerAngles().y, 0) * offset);
    }
    if (!target) return;
    // Follow the heading only, so the view stays level through lean and wheelies.
    Quaternion heading = Quaternion::Euler(0, target->eulerAngles().y, 0);
    Vector3 want = target->position() + heading * offset;
    Vector3 pos = Vector3::SmoothDamp(transform()->position(), want, velocity_, smoothTime, Mathf::Infinity,
                                      Time::deltaTime());
    transform()->setPosition(pos);
    transform()->LookAt(target->position() + Vector3(0, lookHeight, 0));
}

}  // namespace game
