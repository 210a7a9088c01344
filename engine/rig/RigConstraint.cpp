/*
 * Brackets each solve with Begin and End so a constraint starts from the incoming pose, and ties
 * registration to being enabled.
 */
#include "engine/rig/RigConstraint.h"

#include "engine/rig/RigModule.h"

namespace engine {

void DrivenPose::Begin(Transform* t) {
    if (!t) {
        valid_ = false;
        return;
    }
    // An unchanged version means nothing wrote the transform since End, so the last result is
    // undone. Otherwise the current pose becomes the new start.
    if (valid_ && t == last_ && t->version() == writtenVersion_)
        t->SetLocalPositionAndRotation(localPosition_, localRotation_);
    last_ = t;
    localPosition_ = t->localPosition();
    localRotation_ = t->localRotation();
    valid_ = true;
}

void DrivenPose::End(Transform* t) {
    // Read after the constraint's own writes, so they don't count as outside changes.
    if (t && t == last_) writtenVersion_ = t->version();
}

void RigConstraint::OnEnable() {
    engine().module<RigModule>().Register(this);
}

void RigConstraint::OnDisable() {
    // The module may already be gone while the engine shuts down; never create it here.
    if (RigModule* m = engine().findModule<RigModule>()) m->Unregister(this);
}

void RigConstraint::ErrorOnce(const std::string& message) {
    if (errorLogged_) return;
    errorLogged_ = true;
    Debug::LogError(Str(name(), ": ", message));
}

float RigConstraint::clampedWeight() const {
    return Mathf::IsFinite(weight) ? Mathf::Clamp01(weight) : 0.0f;
}

}  // namespace engine
