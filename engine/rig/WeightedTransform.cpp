/*
 * Filters and scales constraint weights, keeping the order of the sources.
 */
#include "engine/rig/WeightedTransform.h"

namespace engine {

std::vector<NormalisedSource> NormaliseSources(const std::vector<WeightedTransform>& sources) {
    std::vector<NormalisedSource> out;
    float sum = 0.0f;
    for (const WeightedTransform& s : sources) {
        Transform* t = s.transform.get();
        // Clamping comes before scaling: weights 3 and 0.5 count as 1 and 0.5, giving 2/3 and 1/3.
        float w = Mathf::IsFinite(s.weight) ? Mathf::Clamp01(s.weight) : 0.0f;
        if (!t || w <= 0.0f) continue;
        out.push_back({t, w});
        sum += w;
    }
    if (sum < 1e-5f) return {};
    for (NormalisedSource& s : out) s.weight /= sum;
    return out;
}

}  // namespace engine
