#pragma once
// Keyframed curves evaluated with cubic Hermite segments; before the first key and after the last
// the curve holds the end value.
#include <initializer_list>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v) : time(t), value(v) {}
    constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    float Evaluate(float t) const;
    int AddKey(Keyframe k);  // keeps keys sorted by time; returns the new key's index
    void SmoothTangents(int index, float weight);
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int i) const { return keys_[static_cast<size_t>(i)]; }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
