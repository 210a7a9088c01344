/*
 * Computes the mapping between screen pixels and canvas units from the input module's current
 * screen size on each call; nothing is cached.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void Canvas::Awake() {
    engine().module<UiSystem>();
}

Vector2 Canvas::screenSize() const {
    auto& in = engine().module<InputModule>();
    return {static_cast<float>(in.screenWidth()), static_cast<float>(in.screenHeight())};
}

// A 2400×1080 screen against 1280×720 gives 1.5 matched on height and 1.875 on width; halfway
// gives about 1.68, their geometric mean. A reference side of zero or less makes one unit one
// pixel.
float Canvas::scaleFactor() const {
    Vector2 s = screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float logW = std::log2(s.x / referenceResolution.x);
    float logH = std::log2(s.y / referenceResolution.y);
    float m = Mathf::Clamp01(matchWidthOrHeight);
    return std::exp2(logW + (logH - logW) * m);
}

Rect Canvas::rect() const {
    Vector2 s = screenSize();
    float k = scaleFactor();
    return {0, 0, s.x / k, s.y / k};
}

Rect Canvas::safeRect() const {
    const InputModule::Insets& in = engine().module<InputModule>().safeInsets();
    Vector2 s = screenSize();
    // Insets larger than the screen leave an empty rectangle in the middle, never a negative one.
    float left = Mathf::Min(in.left, s.x), right = Mathf::Min(in.right, s.x - left);
    // The bottom inset is served first: on 1000 px, 700 below and 500 above leave the top 300.
    float bottom = Mathf::Min(in.bottom, s.y), top = Mathf::Min(in.top, s.y - bottom);
    float k = scaleFactor();
    return {left / k, bottom / k, (s.x - left - right) / k, (s.y - bottom - top) / k};
}

}  // namespace engine::ui
