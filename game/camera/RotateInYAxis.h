#pragma once
// Spins an object about the vertical axis, keeping its pitch and roll. The angle is in degrees
// while each rotation adds 2π to it, so 1 rotation per second turns about 6.28 degrees a second.
#include "engine/core/Engine.h"

namespace game {

class RotateInYAxis : public engine::MonoBehaviour {
public:
    float rotationsPerSecond = 1;
    float angle = 0;  // degrees

    void Update() override;
};

}  // namespace game
