#pragma once
// Small value types shared by the rig constraints.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

// A source object of a constraint and how much it counts, 0..1.
struct WeightedTransform {
    Ref<Transform> transform;
    float weight = 1.0f;
};

// Which axes (of the driven object's parent space) a constraint may change.
struct AxisMask {
    bool x = true, y = true, z = true;
    bool all() const { return x && y && z; }
    bool none() const { return !x && !y && !z; }
    bool operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

// Valid sources with their weights clamped to 0..1 and scaled to sum to 1; empty when the weights
// sum to (nearly) zero.
struct NormalisedSource {
    Transform* transform;
    float weight;
};
std::vector<NormalisedSource> NormaliseSources(const std::vector<WeightedTransform>& sources);

}  // namespace engine
