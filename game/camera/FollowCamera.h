#pragma once
// A plain chase camera for development scenes: stays behind and above a target, smoothed.
#include "engine/core/Engine.h"

namespace game {

class FollowCamera : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Transform> target;
    bool followLocalBike = true;             // take the local player's bike as target when none is set
    engine::Vector3 offset{0, 1.9f, -4.4f};  // m, in the target's heading frame
    float lookHeight = 1.0f;                 // m above the target's origin
    float smoothTime = 0.15f;                // s

    void LateUpdate() override;

private:
    engine::Vector3 velocity_;
};

}  // namespace game
