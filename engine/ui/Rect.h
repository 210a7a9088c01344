/*
 * Plain rectangle value used for layout and drawing; it does not normalise negative sizes.
 */
#pragma once
#include "engine/core/Vector.h"

namespace engine::ui {

// An axis-aligned rectangle, origin at its bottom-left corner, y up.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 size() const { return {width, height}; }
    // Edges are inclusive, so a point on a shared edge lies in both neighbours.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    // Scales about the origin, moving the corner too: {10, 20, 30, 40} by 2 gives {20, 40, 60,
    // 80}.
    Rect Scaled(float s) const { return {x * s, y * s, width * s, height * s}; }
};

}  // namespace engine::ui
