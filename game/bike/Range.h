#pragma once
// An inclusive interval of floats. The bounds are stored as given: a minimum above the maximum
// makes an interval that contains nothing.

namespace game {

struct Range {
    float m_minValue = 0;
    float m_maxValue = 0;

    Range() = default;
    Range(float minValue, float maxValue) : m_minValue(minValue), m_maxValue(maxValue) {}

    float m_MinValue() const { return m_minValue; }
    float m_MaxValue() const { return m_maxValue; }
    // Uniform between the bounds, both included, from the shared random generator.
    float GetRandomValue() const;
    bool InInterval(float value) const { return m_minValue <= value && value <= m_maxValue; }
};

}  // namespace game
