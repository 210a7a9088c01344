/*
 * Start turns the main camera on and the bike camera off, matching isCamera1Active's initial true;
 * SwitchCamera flips that flag and applies it to both, so they stay opposite. Meanwhile Update
 * keeps easing the bike camera's pitch toward PitchTarget.
 */
#include "game/camera/TrocarCamera.h"

#include <cmath>

#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

void TrocarCamera::Start() {
    camera1 = Camera::main();
    if (camera1) camera1->gameObject()->SetActive(true);
    if (camera2) camera2->gameObject()->SetActive(false);
    mt = LocalPlayer::Bike();
}

float TrocarCamera::PitchTarget() const {
    if (!mt || !mt->isOnWheelie) return angle;
    float a = mt->WheelieAngle();
    // A wheelie angle of 35 gives a pitch of 15. A NaN or infinite angle counts as 0, which keeps
    // it out of the camera's rotation.
    return std::isfinite(a) ? a - 20 : -20;
}

void TrocarCamera::Update() {
    // The local bike may start after this one (it is spawned by the network).
    if (!mt) mt = LocalPlayer::Bike();
    if (!camera2) return;
    Transform* t = camera2->transform();
    // The step is a share of the remaining turn, about a twelfth per frame at 60 fps, so the tilt
    // slows as it nears the target.
    t->setLocalRotation(Quaternion::LerpUnclamped(t->localRotation(), Quaternion::Euler(PitchTarget(), 0, 0),
                                                  Time::deltaTime() * 5));
}

void TrocarCamera::SwitchCamera() {
    Transform* parent = transform()->parent();
    auto* status = parent ? parent->gameObject()->GetComponentInParent<MotoStatus>() : nullptr;
    // With no parent or no MotoStatus above it, nothing blocks the switch.
    if (status && status->dislodged.value()) return;
    isCamera1Active = !isCamera1Active;
    if (camera1) camera1->gameObject()->SetActive(isCamera1Active);
    if (camera2) camera2->gameObject()->SetActive(!isCamera1Active);
}

}  // namespace game
