/*
 * Paints a pie for radial fills; otherwise a sprite, falling back to a gradient or flat colour
 * when there is none or it cannot be drawn, and then the rim.
 */
#include "engine/ui/Image.h"

namespace engine::ui {

void Image::Draw(DrawContext& dc) {
    Rect r = screenRect();
    float f = type == Type::Filled ? Mathf::Clamp01(fillAmount) : 1.0f;
    // An empty fill draws nothing at all, not even the rim.
    if (f <= 0) return;
    if (type == Type::Filled && fillMethod == FillMethod::Radial360) {
        float radius = Mathf::Min(r.width, r.height) * 0.5f;
        float start = Mathf::PI * 0.5f;  // from the top, clockwise
        // The sweep ends at the top: f = 0.25 covers the angles from 0 to PI/2, a quarter of the
        // circle.
        dc.FillPie(r.center(), radius, start - f * 2 * Mathf::PI, start, color);
        return;
    }
    Rect shown = r;
    float u = 1, v = 1;
    if (type == Type::Filled && fillMethod == FillMethod::Horizontal) {
        shown.width *= f;
        u = f;
    } else if (type == Type::Filled && fillMethod == FillMethod::Vertical) {
        shown.height *= f;
        v = f;
    }
    if (!sprite.empty() && dc.Sprite(shown, sprite, color, u, v)) {
    } else if (gradientBottom.a > 0) {
        dc.GradientRect(shown, color, gradientBottom);
    } else {
        dc.FillRect(shown, color, cornerRadius);
    }
    // The rim follows r rather than the filled part, so a half-full bar still shows its whole
    // outline.
    if (outline.a > 0 && outlineWidth > 0) dc.StrokeRect(r, outline, cornerRadius, outlineWidth);
}

void Image::Describe(WidgetInfo& info) const {
    if (!sprite.empty()) {
        info.hasText = true;
        info.text = sprite;
    }
    if (type == Type::Filled) {
        info.hasValue = true;
        info.value = fillAmount;
    }
    info.vector = {color.r, color.g, color.b, color.a};
}

}  // namespace engine::ui
