/*
 * Holds a colour and its arithmetic. The operators treat alpha like the other channels and clamp
 * nothing, so sums and products may leave 0..1.
 */
#pragma once
// Colours as four floats; 1 is full intensity, emission colours may go above 1.
#include "engine/core/Mathf.h"

namespace engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    static Color Lerp(Color a, Color b, float t) {
        // Without the clamp a t outside 0..1 would run past the end colours. From black to white,
        // 0.25 gives a grey of 0.25, and 2 gives white.
        t = Mathf::Clamp01(t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // Builds a colour from hue, saturation and value, each 0..1.
    static Color HSVToRGB(float h, float s, float v);
    static void RGBToHSV(Color c, float& h, float& s, float& v);

    // Alpha is scaled too: white times 0.5 is a half-transparent grey.
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    bool operator==(Color o) const {
        // Channels less than 0.00001 apart count as equal, which absorbs rounding. A NaN channel
        // makes a colour unequal even to itself.
        return Mathf::Abs(r - o.r) < 1e-5f && Mathf::Abs(g - o.g) < 1e-5f && Mathf::Abs(b - o.b) < 1e-5f &&
               Mathf::Abs(a - o.a) < 1e-5f;
    }
    bool operator!=(Color o) const { return !(*this == o); }
};

}  // namespace engine
