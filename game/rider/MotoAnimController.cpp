#include "game/rider/MotoAnimController.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/rig/RigConstraint.h"
#include "game/bike/MotoController.h"
#include "game/rider/MotoRagdollJointImitation.h"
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

bool MotoAnimController::RagdollHasPose() const {
    GameObject* ragdoll = motoStatus ? motoStatus->instantiatedRagdoll.get() : nullptr;
    auto* root = ragdoll ? ragdoll->GetComponent<MotoRagdollJointImitation>() : nullptr;
    return root && root->initialPoseCopied();
}

void MotoAnimController::PauseRig(bool pause) {
    if (pause == rigPaused_) return;
    rigPaused_ = pause;
    if (!pause) {
        for (const auto& p : pausedRig_)
            if (p) p->SetActive(true);
        pausedRig_.clear();
        return;
    }
    // Only constraints that share no bone with another stop. Each one starts from the pose it
    // started from last frame, so its result depends on nothing but its targets and weights, and
    // it comes back exactly where it would have been. Two on one chain (the left foot on its peg
    // and on the ground) each start from the other's last result instead: they keep running, or
    // the leg would come back in another pose than it would have had.
    std::vector<RigConstraint*> rig = GetComponentsInChildren<RigConstraint>();
    std::vector<std::vector<Transform*>> driven(rig.size());
    for (size_t i = 0; i < rig.size(); ++i) rig[i]->DrivenTransforms(driven[i]);
    auto shares = [&](size_t i) {
        for (size_t k = 0; k < rig.size(); ++k)
            if (k != i)
                for (Transform* t : driven[i])
                    if (std::find(driven[k].begin(), driven[k].end(), t) != driven[k].end()) return true;
        return false;
    };
    // The constraints' objects are turned off, not the constraints: each keeps its own enabled
    // state (tricks switch some on and off) for when its object comes back.
    for (size_t i = 0; i < rig.size(); ++i) {
        GameObject* go = rig[i]->gameObject();
        if (go == gameObject() || shares(i)) continue;
        bool alone = true;  // no constraint that keeps running sits on the same object
        for (size_t k = 0; k < rig.size(); ++k)
            if (k != i && rig[k]->gameObject() == go && shares(k)) alone = false;
        if (alone && std::find_if(pausedRig_.begin(), pausedRig_.end(), [go](const auto& p) { return p.get() == go; }) ==
                         pausedRig_.end())
            pausedRig_.emplace_back(go);
    }
    for (const auto& p : pausedRig_) p->SetActive(false);
}

void MotoAnimController::Respawn() {
    PauseRig(false);
    if (characterGeometry) characterGeometry->SetActive(true);
    SetRiderCollider(true);
    if (motoStatus) motoStatus->dislodged.setValue(false);
}

void MotoAnimController::Update() {
    if (!motoController || !motoStatus) return;
    const bool owner = IsOwner();
    if (owner && motoController->rb)
        speed.setValue(motoController->transform()->InverseTransformDirection(motoController->rb->velocity()).z);
    if (motoStatus->dislodged.value()) {
        if (characterGeometry) characterGeometry->SetActive(false);
        if (owner) SetRiderCollider(false);
        if (owner && Input::GetKeyDown(KeyCode::R)) Respawn();
        else if (RagdollHasPose()) PauseRig(true);
    } else {
        PauseRig(false);
    }
    if (!owner && !motoStatus->dislodged.value() && characterGeometry) characterGeometry->SetActive(true);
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
