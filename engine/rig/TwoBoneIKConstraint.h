#pragma once
// Analytic two-bone IK: turns `root` and `mid` so that `tip` reaches `target`, bending in the
// plane that holds the hint (or, without a hint, the plane the chain already bends in), and turns
// the tip towards the target's rotation. `mid` must be a descendant of `root` and `tip` of `mid`.
//
// `weight` scales the position, rotation and hint weights, so at 0.5 the tip reaches the point
// halfway between its incoming position and the target. A target beyond reach straightens the
// chain towards it. Missing references, zero-length bones or a target on the root log one error
// and leave the pose as it is.
#include "engine/rig/RigConstraint.h"

namespace engine {

class TwoBoneIKConstraint : public RigConstraint {
public:
    Ref<Transform> root, mid, tip;
    Ref<Transform> target;
    Ref<Transform> hint;                // optional: the elbow or knee bends towards it
    float targetPositionWeight = 1.0f;  // 0..1
    float targetRotationWeight = 1.0f;  // 0..1
    // Keep the tip's offset to the target as it was on the first evaluation (a world-space
    // position offset, a rotation offset in the target's frame).
    bool maintainTargetPositionOffset = false;
    bool maintainTargetRotationOffset = false;

    // Takes the offsets again on the next evaluation.
    void ResetOffsets() { offsetsTaken_ = false; }

    void Evaluate() override;
    void DrivenTransforms(std::vector<Transform*>& out) const override {
        for (const Ref<Transform>& t : {root, mid, tip})
            if (t) out.push_back(t.get());
    }

private:
    DrivenPose rootPose_, midPose_, tipPose_;
    bool offsetsTaken_ = false;
    Vector3 positionOffset_;     // m, world
    Quaternion rotationOffset_;  // target space
};

}  // namespace engine
