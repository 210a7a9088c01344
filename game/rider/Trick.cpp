/*
 * Fades one pose in and out with the pitch measured by MotoStatus. Update turns the pitch into
 * `progress`; leaving zero starts the pose and returning to zero stops it, while weights and road
 * contact are refreshed each frame. LateUpdate then turns the handlebar. Each limb's normal parent
 * and local pose must be recorded before the first start, or there would be nothing to go back to.
 */
#include "game/rider/Trick.h"

#include "engine/physics/Physics.h"
#include "game/bike/MotoController.h"
#include "game/rider/HandController.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoProceduralIKHandler.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

// A non-null mAnim doubles as the mark that this has run, which keeps Start from recording limbs
// already moved to their pose.
void Trick::FindAndRecord() {
    if (Transform* p = transform()->parent()) {
        mt = p->gameObject()->GetComponent<MotoController>();
        ms = p->gameObject()->GetComponent<MotoStatus>();
        mAnim = p->gameObject()->GetComponentInChildren<MotoAnimController>(true);
        mIK = p->gameObject()->GetComponentInChildren<MotoProceduralIKHandler>(true);
    }
    if (!mt || !ms || !mAnim)
        Debug::LogError(Str("Trick on ", gameObject()->name,
                            " needs a MotoController and a MotoStatus on its parent, the bike, and a "
                            "MotoAnimController below it"));
    if (!mIK)
        Debug::LogError(Str("Trick on ", gameObject()->name, ": no MotoProceduralIKHandler below the bike"));
    for (Limb& l : limbs) {
        if (!l.limbToMove) continue;
        l.firstParent = l.limbToMove->parent();
        l.firstPosition = l.limbToMove->localPosition();
        l.firstRotation = l.limbToMove->localEulerAngles();
    }
}

void Trick::Start() {
    // A selection may already have recorded the limbs (StartAnimation before the first frame).
    if (!mAnim) FindAndRecord();
}

void Trick::OnDisable() {
    // The object can be disabled in the middle of the pose, so the limbs and the lean are handed
    // back here.
    if (mAnim) StopAnimation();
}

void Trick::StartAnimation() {
    if (!mAnim) FindAndRecord();
    onTrick = true;
    if (mAnim) mAnim->disable = true;
    if (mIK) mIK->setEnabled(false);
    for (Limb& l : limbs) {
        if (!l.limbToMove) continue;
        l.limbToMove->SetParent(l.parent.get(), true);
        if (l.moveTo) {
            l.limbToMove->setPosition(l.moveTo->position());
            l.limbToMove->setRotation(l.moveTo->rotation());
        }
        if (l.hand) l.hand->isHandOpen = true;
    }
}

void Trick::StopAnimation() {
    onTrick = false;
    if (mAnim) mAnim->disable = false;
    if (mIK) mIK->setEnabled(true);
    for (Limb& l : limbs) {
        if (l.limbToMove) {
            // Reparenting comes first because the recorded values are relative to firstParent.
            l.limbToMove->SetParent(l.firstParent.get(), false);
            l.limbToMove->setLocalPosition(l.firstPosition);
            l.limbToMove->setLocalEulerAngles(l.firstRotation);
        }
        if (l.tIk) l.tIk->weight = 1;
        if (l.mIk) l.mIk->weight = 1;
        if (l.hand) l.hand->isHandOpen = false;
    }
    // LateUpdate no longer runs on a disabled object, so the flag is cleared here as well.
    if (mt) mt->disableHandles = false;
}

void Trick::Update() {
    if (!ms) return;
    const float a = ms->wheelieAngle;
    // With start 20 and end 60, a pitch of 30 gives 0.25 and one of 70 gives 1.
    if (mode == Mode::WheelieAngle) {
        // A trick without a range (end at or below start) is all or nothing at `start`.
        progress = end > start ? Mathf::Clamp01((a - start) / (end - start)) : (a > start ? 1.0f : 0.0f);
    } else {
        const float step = kFadeRate * Time::deltaTime();
        // At 0.02 s per frame the step is 0.06, so a full fade takes 17 frames.
        progress = a >= start ? Mathf::Min(progress + step, 1.0f) : Mathf::Max(progress - step, 0.0f);
    }
    const bool on = progress > 0;
    if (on != last) {
        if (on)
            StartAnimation();
        else
            StopAnimation();
    }
    last = on;
    for (Limb& l : limbs) {
        // Outside the trick the constraints hold the normal riding pose at full weight, hence 1
        // and not 0.
        const float w = on ? progress : 1.0f;
        if (l.tIk) l.tIk->weight = w;
        if (l.mIk) l.mIk->weight = w;
        if (l.willTouchGround && onTrick && l.limbToMove && l.moveTo) {
            RaycastHit hit;
            // Starting above the target also finds road that is higher than it; the ray ends 0.06
            // m below. Road 0.02 m under the target puts the limb 0.03 m above the target.
            Vector3 from = l.moveTo->position() + Vector3::up() * kGroundRayRise;
            if (Physics::Raycast(from, Vector3::down(), hit, kGroundRayLength))
                l.limbToMove->setPosition(hit.point + Vector3::up() * kGroundClearance);
            else
                l.limbToMove->setPosition(l.moveTo->position());
        }
    }
}

void Trick::LateUpdate() {
    if (!mt) return;
    if (willDisableHandles && onTrick) {
        mt->disableHandles = true;
        // The turn grows with the fade: a setting of 30 degrees at progress 0.5 gives 15.
        if (mt->motoGeometry.handles)
            mt->motoGeometry.handles->transform()->setLocalRotation(
                Quaternion::AngleAxis(progress * handleRotationWhenDisabled, mt->RotationAxis));
    } else {
        mt->disableHandles = false;
    }
}

}  // namespace game
