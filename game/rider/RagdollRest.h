#pragma once
// Puts a ragdoll to sleep once it lies still. Bodies held by joint drives tremble a little on the
// road and would otherwise be solved every step for as long as the rider is off the bike: when no
// body part has strayed more than `restDistance` from where it was `restSeconds` ago, all its
// parts are put to sleep together. Anything that touches them, or a change of their joints,
// wakes them as usual, and the watch starts again.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class RagdollRest : public engine::MonoBehaviour {
public:
    float restDistance = 0.072f;  // m
    float restSeconds = 0.3f;     // s

    void Start() override;
    void FixedUpdate() override;

    // Seconds the ragdoll has lain still so far (0 while it moves or sleeps).
    float stillSeconds() const { return still_; }

private:
    void Restart();

    std::vector<engine::Ref<engine::Rigidbody>> parts_;
    std::vector<engine::Vector3> from_;  // where each part was when the watch began
    float still_ = 0;
};

}  // namespace game
