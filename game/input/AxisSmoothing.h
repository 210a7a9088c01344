#pragma once
// The axis rule of the on-screen buttons: towards twice `instruction` (the pressed buttons'
// directions summed) at `sensitivity` per second, clamped to -1..1; back to 0 at `gravity` per
// second when no button is pressed; `isRaw` takes the doubled value as it is.
#include "engine/core/Mathf.h"

namespace game {

inline float SmoothAxis(int instruction, float axis, float sensitivity, float gravity, bool isRaw, float dt) {
    using engine::Mathf;
    float t = 2.0f * static_cast<float>(instruction);
    if (isRaw) return t;
    if (t != 0.0f) return Mathf::Clamp(axis + t * sensitivity * dt, -1.0f, 1.0f);
    return (axis >= 0 ? 1.0f : -1.0f) * Mathf::Clamp(Mathf::Abs(axis) - dt * gravity, 0.0f, 1.0f);
}

}  // namespace game
