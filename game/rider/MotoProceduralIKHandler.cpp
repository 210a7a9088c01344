/*
 * Poses the rider's root and chest IK target from the bike's steering, pitch and wheelies.
 * FollowBike, run by the bike's updated event, eases the lean angles, and Update turns them into
 * poses. The owner publishes its body values through network variables, which the other peers'
 * branch reads instead of the plain fields.
 */
#include "game/rider/MotoProceduralIKHandler.h"

#include "engine/rig/TwoBoneIKConstraint.h"
#include "game/bike/MotoController.h"
#include "game/rider/MotoAnimController.h"

using namespace engine;

namespace game {

void MotoProceduralIKHandler::Start() {
    if (Transform* parent = transform()->parent()) motoController = parent->gameObject()->GetComponent<MotoController>();
    motoAnimController = GetComponent<MotoAnimController>();
    // Added before the check below, so the lean angles keep following the bike even when a missing
    // chest target makes Update return early.
    if (motoController)
        bikeListener_ = motoController->updated.AddListener([this](float dt) { FollowBike(dt); });
    if (motoAnimController && motoAnimController->chestIK)
        if (auto* ik = motoAnimController->chestIK->GetComponent<TwoBoneIKConstraint>()) chestIKTarget = ik->target;
    if (!motoController || !chestIKTarget) {
        Debug::LogError(Str("MotoProceduralIKHandler on ", gameObject()->name,
                            " needs the bike's MotoController on its parent and a chest IK with a target"));
        return;
    }
    // The rest pose must be read before Update first moves the target, since later poses are built
    // on it.
    chestOffset = chestIKTarget->localPosition();
    initialChestRotationX = chestIKTarget->eulerAngles().x;
}

void MotoProceduralIKHandler::OnDestroy() {
    // The listener captures this, so it must not outlive the component on a bike that remains.
    if (MotoController* bike = motoController.get()) bike->updated.RemoveListener(bikeListener_);
}

void MotoProceduralIKHandler::FollowBike(float dt) {
    const MotoController& bike = *motoController;
    const float steer = bike.controls.steer;
    float forward = leanFowardAngle.value();
    // Closes dt * 5 of the gap: at dt 0.02 that is 10%, so 5 heading for 50 becomes 9.5.
    leanFowardAngle.setValue(forward + dt * 5.0f * ((bike.isOnWheelie ? 50.0f : 5.0f) - forward));
    float sideways = leanSidewaysAngle.value();
    if (bike.isOnWheelie) {
        // With steer at 0 the last side is kept, so the body holds its lean through the wheelie.
        if (steer != 0.0f) lastLeft_ = steer < 0;
        sideways += dt * 2.5f * ((lastLeft_ ? 15.0f : -15.0f) - sideways);
    } else {
        // Steer 1 aims at 40; at dt 0.02 the first step from 0 is 17% of that, 6.8.
        sideways += (steer * 40.0f - sideways) * dt * 8.5f;
    }
    leanSidewaysAngle.setValue(sideways);
    isOnWheelie.setValue(bike.isOnWheelie);
}

void MotoProceduralIKHandler::Update() {
    if (!motoController || !chestIKTarget) return;
    const float S = leanSidewaysAngle.value();
    const bool W = isOnWheelie.value();
    const float r = W ? 0.0f : rotationOffset.x;
    const float m = W ? MaxMin.x : MaxMin.y;
    const float dt = Time::deltaTime();
    const float L = motoController->customLeanAxis.value();
    Transform* C = chestIKTarget.get();
    Transform* R = transform();
    if (IsOwner()) {
        turnAngleXNV.setValue(turnAngleX);
        stuntModeBodyNV.setValue(stuntModeBody);
        wheelieFactorNV.setValue(wheelieFactor);
        impactDirectionNV.setValue(impactDirection);
        turnAngleX = Signed(motoController->transform()->eulerAngles().x);
        Vector3 p = chestOffset + Vector3(-0.25f * L, wheelieFactor, 0) + impactDirection * 0.05f;
        // Only the length of p counts: it sets the target's distance from its parent's origin, and
        // the lean sets the direction. For S = 20 the position swings 24 degrees while the target
        // itself turns 20.
        C->setLocalPosition(Quaternion::Euler(r, 0, 1.2f * S) * Vector3::up() * p.magnitude());
        C->setLocalRotation(Quaternion::Euler(r, 0, S));
        float a = rotationOffset.x + (W ? 40.0f : 0.0f);
        R->setLocalRotation(Quaternion::Lerp(R->localRotation(),
                                             Quaternion::Euler(a, 0, 0) * Quaternion::Euler(0, 0, S / 6.0f), 5.0f * dt));
    } else {
        Vector3 p = chestOffset + Vector3(-0.35f * L, wheelieFactorNV.value(), 0) + impactDirectionNV.value() * 0.05f;
        C->setLocalPosition(Quaternion::Euler(r, 0, S) * Vector3::up() * p.magnitude());
        float Y = motoController->transform()->eulerAngles().y;
        Quaternion target = Quaternion::Euler(initialChestRotationX + turnAngleXNV.value(), Y - 0.3f * L + S, 0.8f * L + S);
        // The blend starts at the computed target: weight 0 takes it outright, 1 keeps the current
        // rotation.
        C->setRotation(Quaternion::Lerp(target, C->rotation(), stuntModeBodyNV.value()));
        // Set without easing and with a third of S, where the owner eases towards a sixth: 30
        // gives 10 here, 5 there.
        R->setLocalRotation(Quaternion::Euler(r, 0, 0) * Quaternion::Euler(0, 0, S / 3.0f));
    }
    Vector3 lp = R->localPosition();
    // Eases the root's local z towards -m, whichever of the two MaxMin values the wheelie state
    // chose.
    lp.z += (-m - lp.z) * 5.0f * dt;
    R->setLocalPosition(lp);
}

}  // namespace game
