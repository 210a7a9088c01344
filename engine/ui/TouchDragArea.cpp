/*
 * Follows one pointer from press to release and turns its positions into a movement per Track
 * call. Each call measures from the position stored by the press or the previous call, so an extra
 * call in a frame would overwrite the movement already measured.
 */
#include "engine/ui/TouchDragArea.h"

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"

namespace engine::ui {

void TouchDragArea::OnPointerDown(const PointerEventData& e) {
    // The first finger keeps the area; later presses are ignored until it lifts.
    if (!interactable || pressed_) return;
    pressed_ = true;
    pointer_ = e.pointerId;
    old_ = e.position;
}

void TouchDragArea::OnPointerUp(const PointerEventData& e) {
    if (!pressed_ || e.pointerId != pointer_) return;
    pressed_ = false;
    pointer_ = INT_MIN;
}

void TouchDragArea::OnDisable() {
    pressed_ = false;
    pointer_ = INT_MIN;
    // Cleared here too, so a disabled area does not keep reporting its last movement.
    delta_ = Vector2::zero();
}

void TouchDragArea::Track() {
    if (!pressed_) {
        delta_ = Vector2::zero();
        return;
    }
    auto& in = engine().module<InputModule>();
    const Touch* t = in.FindTouch(pointer_);
    Vector2 p = t ? t->position : in.mousePosition();
    delta_ = p - old_;
    old_ = p;
}

void TouchDragArea::Describe(WidgetInfo& info) const {
    info.vector = {delta_.x, delta_.y};
    info.hasValue = true;
    info.value = pressed_ ? 1 : 0;
}

}  // namespace engine::ui
