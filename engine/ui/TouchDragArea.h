#pragma once
// An invisible area that measures how far the finger pressing it moved since the previous
// frame (camera orbits). The interface system updates it at the start of every frame, after
// reading the input, so Update sees this frame's movement.
#include <climits>

#include "engine/ui/PointerEvents.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class TouchDragArea final : public Widget, public PointerHandler {
public:
    bool isPressed() const { return pressed_; }
    int pointerId() const { return pointer_; }
    // Pixels the pressing finger moved since the previous frame; zero while not pressed.
    Vector2 dragDelta() const { return delta_; }

    // Reads the pressing finger's position (or the mouse's, for a pointer without a touch).
    void Track();

    const char* kind() const override { return "TouchDragArea"; }
    void Describe(WidgetInfo& info) const override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    bool handlesDrag() const override { return true; }
    bool acceptsPointer() const override { return interactable; }

protected:
    void OnDisable() override;

private:
    bool pressed_ = false;
    int pointer_ = INT_MIN;
    Vector2 old_, delta_;
};

}  // namespace engine::ui
