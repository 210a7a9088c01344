#pragma once
// An on-screen stick that appears where the thumb lands inside its area and follows it.
// Horizontal() and Vertical() are in −1..1 (the deflection is limited to the unit circle);
// deflections shorter than deadZone read 0. Only the finger that placed the stick moves it.
#include <climits>

#include "engine/ui/PointerEvents.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class FloatingJoystick final : public Widget, public PointerHandler {
public:
    float backgroundSize = 220;  // units, diameter of the stick's ring
    float handleSize = 96;       // units, diameter of the thumb knob
    float handleRange = 1;       // how far the knob travels, fraction of the ring's radius
    float deadZone = 0;          // deflection below which the stick reads 0, 0..1
    // Where the ring rests, drawn faintly, while no thumb holds it (fractions of the area).
    Vector2 restPosition{0.5f, 0.35f};

    float Horizontal() const { return input_.x; }
    float Vertical() const { return input_.y; }
    Vector2 Direction() const { return input_; }
    bool isHeld() const { return pointer_ != INT_MIN; }
    // Screen position of the ring's centre while held.
    Vector2 center() const { return center_; }

    // From code: deflects the stick as a thumb would (clamped to the unit circle, dead zone applied).
    void SetInput(Vector2 deflection);
    void ReleaseStick();

    const char* kind() const override { return "FloatingJoystick"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    bool handlesDrag() const override { return true; }
    bool acceptsPointer() const override { return interactable; }

protected:
    void OnDisable() override { ReleaseStick(); }

private:
    float RadiusPx() const;
    void Apply(Vector2 raw);
    int pointer_ = INT_MIN;
    Vector2 center_;
    Vector2 input_;
};

}  // namespace engine::ui
