#pragma once
// An on-screen riding button: reports `direction` while a finger holds it, and mirrors a keyboard
// key (and a game controller's button or stick direction) while no finger does.
#include <optional>

#include "engine/core/Engine.h"
#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class MobileButtonHandler : public engine::MonoBehaviour, public engine::ui::PointerHandler {
public:
    int buttonPressed = 0;    // current report: `direction` while held, else 0
    int direction = 0;        // value reported while held (scene data: -1 left/brake, +1 right/throttle)
    engine::KeyCode buttonPress = engine::KeyCode::None;  // key that also holds the button
    engine::KeyCode alternateButtonPress = engine::KeyCode::None;  // a second key (arrows beside WASD)
    std::optional<engine::GamepadButton> padButton;                // a controller button that also holds it
    std::optional<engine::GamepadAxis> padAxis;  // a controller stick or trigger that also holds it
    float padThreshold = 0.5f;  // padAxis holds the button at or beyond this (a negative value: at or below)
    bool stop = false;        // a finger holds the button: the key mirror is suspended

    int ButtonPressed() const { return buttonPressed; }
    // Whether a key or the controller holds the button now, read afresh (also while the button is
    // hidden, as the layout that does not show it still rides on the same keys).
    bool MirrorHeld() const;
    // `direction` while MirrorHeld, else 0.
    int MirrorReport() const { return MirrorHeld() ? direction : 0; }

    void OnPointerDown(const engine::ui::PointerEventData& e) override;
    void OnPointerUp(const engine::ui::PointerEventData& e) override;
    void Update() override;
};

}  // namespace game
