#include "game/input/TouchField.h"

#include "engine/input/Input.h"

using namespace engine;

namespace game {

void TouchField::OnPointerDown(const ui::PointerEventData& e) {
    Pressed = true;
    PointerId = e.pointerId;
    PointerOld = e.position;
}

void TouchField::OnPointerUp(const ui::PointerEventData&) { Pressed = false; }

void TouchField::Update() {
    if (!Pressed) {
        TouchDist = Vector2::zero();
        return;
    }
    // The touch with that number when there is one, else the mouse.
    Vector2 p;
    if (PointerId >= 0 && PointerId < Input::touchCount()) p = Input::GetTouch(PointerId).position;
    else p = Vector2(Input::mousePosition().x, Input::mousePosition().y);
    TouchDist = p - PointerOld;
    PointerOld = p;
}

}  // namespace game
