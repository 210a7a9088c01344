/*
 * Turns one pointer's drag into a stick deflection within the unit circle. pointer_ records who
 * holds the stick: INT_MIN for nobody, INT_MIN + 1 for code, otherwise a pointer id. Press sets
 * the centre, drag measures from it, and release or disabling clears the input.
 */
#include "engine/ui/FloatingJoystick.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Theme.h"

namespace engine::ui {

float FloatingJoystick::RadiusPx() const {
    Canvas* c = rectTransform()->canvas();
    // Canvas units become pixels: 220 at a scale of 1.5 gives a radius of 165. Without a canvas
    // the scale is 1.
    return backgroundSize * 0.5f * (c ? c->scaleFactor() : 1.0f);
}

void FloatingJoystick::Apply(Vector2 raw) {
    float m = raw.magnitude();
    // Non-finite input reads as zero. Past the dead zone the value is not rescaled, so with
    // deadZone 0.2 a push of 0.21 reads 0.21.
    if (!Mathf::IsFinite(m) || m <= deadZone || m == 0) {
        input_ = Vector2::zero();
        return;
    }
    // Longer pushes keep their direction: (3, 4) has length 5 and becomes (0.6, 0.8).
    input_ = m > 1 ? raw / m : raw;
}

void FloatingJoystick::SetInput(Vector2 deflection) {
    // If a finger already holds the stick, it keeps its hold and centre, and its next drag
    // replaces this input. While code holds it, new presses are ignored until ReleaseStick.
    if (pointer_ == INT_MIN) {
        pointer_ = INT_MIN + 1;  // held by code
        Rect r = screenRect();
        center_ = Vector2(r.x + r.width * restPosition.x, r.y + r.height * restPosition.y);
    }
    Apply(deflection);
}

void FloatingJoystick::ReleaseStick() {
    pointer_ = INT_MIN;
    input_ = Vector2::zero();
}

void FloatingJoystick::OnPointerDown(const PointerEventData& e) {
    if (!interactable || isHeld()) return;
    pointer_ = e.pointerId;
    center_ = e.position;
    input_ = Vector2::zero();
}

void FloatingJoystick::OnDrag(const PointerEventData& e) {
    if (e.pointerId != pointer_) return;
    float r = RadiusPx();
    if (r <= 0) return;
    // Dragging 82.5 px right on a 165 px ring gives (0.5, 0).
    Apply((e.position - center_) / r);
}

void FloatingJoystick::OnPointerUp(const PointerEventData& e) {
    if (e.pointerId == pointer_) ReleaseStick();
}

void FloatingJoystick::Draw(DrawContext& dc) {
    Rect area = screenRect();
    float ring = RadiusPx();
    float knob = dc.Px(handleSize * 0.5f);
    if (!isHeld()) {
        Vector2 rest(area.x + area.width * restPosition.x, area.y + area.height * restPosition.y);
        dc.FillCircle(rest, ring, Color(1, 1, 1, 0.08f));
        dc.StrokeCircle(rest, ring, Color(1, 1, 1, 0.3f), theme::kRimWidth);
        dc.FillCircle(rest, knob, Color(1, 1, 1, 0.18f));
        return;
    }
    dc.FillCircle(center_, ring, theme::kControlGlass);
    dc.StrokeCircle(center_, ring, theme::kControlRim, theme::kRimWidth);
    // The knob follows the filtered input, so inside the dead zone it stays centred.
    Vector2 k = center_ + input_ * (ring * handleRange);
    dc.FillCircle(k + Vector2(0, -dc.Px(4)), knob, Color(0, 0, 0, 0.25f));
    dc.FillCircle(k, knob, theme::kAccent);
    dc.StrokeCircle(k, knob, Color::white(), theme::kRimWidth);
}

void FloatingJoystick::Describe(WidgetInfo& info) const {
    info.vector = {input_.x, input_.y};
    info.hasValue = true;
    info.value = isHeld() ? 1 : 0;
}

}  // namespace engine::ui
