#pragma once
// Makes `constrainedObject` follow the weighted average of its sources' poses, as if it were
// parented to all of them at once: positions averaged, rotations blended with the normalised
// weights. With `maintainOffset` the object keeps the pose it had relative to each source on the
// first evaluation. The masks pick the axes, in the object's parent space, that follow (rotation
// masks act on its local Euler angles); `weight` blends with the incoming pose.
#include <vector>

#include "engine/rig/RigConstraint.h"
#include "engine/rig/WeightedTransform.h"

namespace engine {

class MultiParentConstraint : public RigConstraint {
public:
    Ref<Transform> constrainedObject;
    std::vector<WeightedTransform> sources;
    bool maintainOffset = false;
    AxisMask positionAxes;
    AxisMask rotationAxes;

    // Takes the offsets again on the next evaluation (after changing the sources).
    void ResetOffsets() { offsets_.clear(); }

    void Evaluate() override;
    void DrivenTransforms(std::vector<Transform*>& out) const override {
        if (constrainedObject) out.push_back(constrainedObject.get());
    }

private:
    struct Offset {
        Transform* source;
        Vector3 position;  // m, in the source's space
        Quaternion rotation;
    };
    DrivenPose pose_;
    std::vector<Offset> offsets_;
    bool offsetsTaken_ = false;
};

}  // namespace engine
