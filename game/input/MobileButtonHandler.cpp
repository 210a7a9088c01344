/*
 * Pointer events and key polling both write buttonPressed, and stop decides whether the polling
 * may.
 */
#include "game/input/MobileButtonHandler.h"

#include "engine/input/Input.h"

namespace game {

void MobileButtonHandler::OnPointerDown(const engine::ui::PointerEventData&) {
    stop = true;
    buttonPressed = direction;
}

void MobileButtonHandler::OnPointerUp(const engine::ui::PointerEventData&) {
    buttonPressed = 0;
    stop = false;
}

void MobileButtonHandler::Update() {
    // Without this return, a finger's press would be reset to 0 at the next poll with no key down.
    if (stop) return;
    auto held = [](engine::KeyCode k) { return k != engine::KeyCode::None && engine::Input::GetKey(k); };
    buttonPressed = held(buttonPress) || held(alternateButtonPress) ? direction : 0;
}

}  // namespace game
