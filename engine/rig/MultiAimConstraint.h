#pragma once
// Turns `constrainedObject` so that its `aimAxis` points at the weighted average of its sources'
// positions. With a world up type other than None, the object's `upAxis` is kept as close as
// possible to the world up (the scene's up, a direction, or another object's up); with None the
// object takes the shortest turn from its incoming rotation. The size of the turn away from the
// incoming rotation is kept within `minLimit`..`maxLimit` degrees (a negative minimum counts as
// 0, and an object already on target does not turn); `maintainOffset` keeps the rotation
// offset from the aim it had on the first evaluation. The masks pick the local Euler axes that
// follow; `weight` blends with the incoming pose.
#include <vector>

#include "engine/rig/RigConstraint.h"
#include "engine/rig/WeightedTransform.h"

namespace engine {

class MultiAimConstraint : public RigConstraint {
public:
    enum class WorldUpType { None, SceneUp, Vector, ObjectUp };

    Ref<Transform> constrainedObject;
    std::vector<WeightedTransform> sources;
    Vector3 aimAxis = Vector3::forward();  // in the object's space
    Vector3 upAxis = Vector3::up();        // in the object's space
    WorldUpType worldUpType = WorldUpType::SceneUp;
    Vector3 worldUpVector = Vector3::up();  // with WorldUpType::Vector
    Ref<Transform> worldUpObject;           // with WorldUpType::ObjectUp: its up
    float minLimit = -180.0f;               // degrees
    float maxLimit = 180.0f;                // degrees
    bool maintainOffset = false;
    AxisMask rotationAxes;

    void ResetOffset() { offsetTaken_ = false; }

    void Evaluate() override;
    void DrivenTransforms(std::vector<Transform*>& out) const override {
        if (constrainedObject) out.push_back(constrainedObject.get());
    }

private:
    DrivenPose pose_;
    bool offsetTaken_ = false;
    Quaternion offset_;  // object space
};

}  // namespace engine
