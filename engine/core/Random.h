#pragma once
// The shared seedable random generator (xorshift128).
#include <cstdint>

#include "engine/core/Quaternion.h"

namespace engine {

struct Random {
    static void InitState(uint32_t seed);
    static float value();                        // 0..1, both ends included
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Vector2 insideUnitCircle();
    static Quaternion rotation();
    static uint32_t NextUInt();
};

}  // namespace engine
