#pragma once
// Base of the rig constraints: a behaviour that registers with the engine's RigModule while it is
// enabled and is evaluated by it once per frame, after LateUpdate.
//
// Constraints work from the pose the bones had before the constraint touched them. When nothing
// re-poses a driven bone between two frames (no Animator on it), the constraint puts back the pose
// it started from last frame before solving again, so partial weights and limits do not creep
// towards the target frame after frame. Anything that writes the bone in the meantime (an
// Animator, game code) becomes the new starting pose.
#include "engine/core/Engine.h"

namespace engine {

// Remembers the local pose of one driven transform before a constraint writes it.
class DrivenPose {
public:
    // Call before solving: restores the remembered pose if the transform still holds what the
    // constraint wrote last time, then remembers the pose it starts from now.
    void Begin(Transform* t);
    // Call after solving (also when nothing was written).
    void End(Transform* t);

private:
    Transform* last_ = nullptr;
    uint32_t writtenVersion_ = 0;
    bool valid_ = false;
    Vector3 localPosition_;
    Quaternion localRotation_;
};

class RigConstraint : public Behaviour {
public:
    // Blend of the constraint's result with the incoming pose, 0..1 (clamped when used).
    float weight = 1.0f;

    // Solves and writes the driven transforms; called by the RigModule.
    virtual void Evaluate() = 0;
    // Appends the transforms this constraint writes (unset references left out).
    virtual void DrivenTransforms(std::vector<Transform*>& out) const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;

    // Logs `message` as an error once until ClearError is called (a degenerate setup would
    // otherwise log every frame).
    void ErrorOnce(const std::string& message);
    void ClearError() { errorLogged_ = false; }
    float clampedWeight() const;

private:
    bool errorLogged_ = false;
};

}  // namespace engine
