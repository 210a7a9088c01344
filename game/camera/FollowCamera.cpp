#include "game/camera/FollowCamera.h"

#include "game/bike/MotoController.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

void FollowCamera::LateUpdate() {
    if (followLocalBike && MotoController::Owner) {
        // The local bike, or its rider's ragdoll while the rider is thrown off.
        Transform* want = MotoController::Owner->transform();
        if (auto* status = MotoController::Owner->GetComponent<MotoStatus>(); status && status->instantiatedRagdoll)
            if (Transform* hips = status->instantiatedRagdoll->transform()->FindDeep("mixamorig:Hips")) want = hips;
        if (!target) transform()->setPosition(want->position() + Quaternion::Euler(0, want->eulerAngles().y, 0) * offset);
        target = want;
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
