#include "game/rider/RagdollRest.h"

using namespace engine;

namespace game {

void RagdollRest::Start() {
    for (Rigidbody* rb : GetComponentsInChildren<Rigidbody>()) parts_.emplace_back(rb);
}

void RagdollRest::Restart() {
    still_ = 0;
    from_.clear();
    for (const auto& p : parts_) from_.push_back(p ? p->position() : Vector3::zero());
}

void RagdollRest::FixedUpdate() {
    // Judged by where the parts are, not by their velocities: a ragdoll held by joint drives
    // keeps trembling in place, and its velocities swing with the trembling.
    bool asleep = true;
    for (const auto& p : parts_)
        if (p && !p->isKinematic() && !p->IsSleeping()) asleep = false;
    if (asleep) {
        from_.clear();
        still_ = 0;
        return;
    }
    if (from_.size() != parts_.size()) {
        Restart();
        return;
    }
    for (size_t i = 0; i < parts_.size(); ++i) {
        Rigidbody* rb = parts_[i].get();
        if (rb && (rb->position() - from_[i]).sqrMagnitude() > restDistance * restDistance) {
            Restart();
            return;
        }
    }
    still_ += Time::fixedDeltaTime();
    if (still_ < restSeconds) return;
    for (const auto& p : parts_)
        if (Rigidbody* rb = p.get(); rb && !rb->isKinematic()) rb->Sleep();
    from_.clear();
    still_ = 0;
}

}  // namespace game
