/*
 * A finger takes priority over the mirrored keys: while stop is set, Update leaves buttonPressed
 * alone, and after the release the next Update reports the mirror again.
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

bool MobileButtonHandler::MirrorHeld() const {
    using engine::Input;
    auto held = [](engine::KeyCode k) { return k != engine::KeyCode::None && Input::GetKey(k); };
    if (held(buttonPress) || held(alternateButtonPress)) return true;
    if (padButton && Input::module().GetGamepadButton(*padButton)) return true;
    if (padAxis) {
        float v = Input::module().GetGamepadAxis(*padAxis);
        // The threshold's sign picks the side: 0.5 holds at 0.7 and -0.5 holds at -0.7, so two
        // buttons can share one axis.
        if (padThreshold >= 0 ? v >= padThreshold : v <= padThreshold) return true;
    }
    return false;
}

void MobileButtonHandler::Update() {
    if (stop) return;
    buttonPressed = MirrorReport();
}

}  // namespace game
