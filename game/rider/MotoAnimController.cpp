/*
 * Start finds the bike's components on the parent, and Update then drives the rider's look from
 * them. The owner publishes the speed and clears the thrown-off state; every machine derives body
 * visibility and foot weights from those shared values.
 */
#include "game/rider/MotoAnimController.h"

#include "engine/input/Input.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/bike/MotoController.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

void MotoAnimController::Start() {
    if (Transform* parent = transform()->parent()) {
        motoController = parent->gameObject()->GetComponent<MotoController>();
        motoStatus = parent->gameObject()->GetComponent<MotoStatus>();
    }
    anim = GetComponent<Animator>();
    if (leftFootIK) leftFoot = leftFootIK->GetComponent<TwoBoneIKConstraint>();
    if (leftFootIdleIK) leftFootIdle = leftFootIdleIK->GetComponent<TwoBoneIKConstraint>();
    if (!motoController || !motoStatus)
        Debug::LogError(Str("MotoAnimController on ", gameObject()->name,
                            " needs a MotoController and a MotoStatus on its parent, the bike"));
    // Without a MotoStatus the rider counts as being on the bike, so the body stays visible.
    bool onBike = motoStatus ? motoStatus->onBike : true;
    if (characterGeometry) characterGeometry->SetActive(onBike);
    if (externalCharacter) externalCharacter->SetActive(!onBike);
    if (leftFoot) leftFoot->weight = 0;
}

void MotoAnimController::SetRiderCollider(bool on) {
    if (auto* capsule = GetComponent<CapsuleCollider>()) capsule->setEnabled(on);
}

// Clearing `dislodged` is what keeps the body visible: while it is set, Update hides the body
// again each frame.
void MotoAnimController::Respawn() {
    if (characterGeometry) characterGeometry->SetActive(true);
    SetRiderCollider(true);
    if (motoStatus) motoStatus->dislodged.setValue(false);
}

void MotoAnimController::Update() {
    if (!motoController || !motoStatus) return;
    const bool owner = IsOwner();
    // Converts the world velocity into the bike's own axes and takes z, so sideways sliding does
    // not count as speed.
    if (owner && motoController->rb)
        speed.setValue(motoController->transform()->InverseTransformDirection(motoController->rb->velocity()).z);
    if (motoStatus->dislodged.value()) {
        if (characterGeometry) characterGeometry->SetActive(false);
        if (owner) SetRiderCollider(false);
        if (owner && Input::GetKeyDown(KeyCode::R)) Respawn();
    }
    // Other machines do not handle the R key; they bring the body back once the shared flag is
    // cleared.
    if (!owner && !motoStatus->dislodged.value() && characterGeometry) characterGeometry->SetActive(true);
    // Placed after the visibility code, so a trick freezes the feet but a thrown-off rider is
    // still hidden.
    if (disable) return;
    // The left foot: on its peg when moving faster than 5 m/s or on a wheelie, on the ground otherwise.
    float v = speed.value();
    float target = (v > 5.0f || motoController->isOnWheelie) ? 1.0f : 0.0f;
    float dt = Time::deltaTime();
    // Weights stay within 0..1, as the constraints take them.
    if (leftFoot) leftFoot->weight = Mathf::Clamp01(leftFoot->weight + (target - leftFoot->weight) * dt * 10.0f);
    if (leftFootIdle)
        leftFootIdle->weight =
            Mathf::Clamp01(leftFootIdle->weight + ((1.0f - target) - leftFootIdle->weight) * dt * 10.0f);
}

}  // namespace game
