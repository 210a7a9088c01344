#pragma once
// An on-screen riding button: reports `direction` while a finger holds it, and mirrors a keyboard
// key while no finger does.
#include "engine/core/Engine.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class MobileButtonHandler : public engine::MonoBehaviour, public engine::ui::PointerHandler {
public:
    int buttonPressed = 0;    // current report: `direction` while held, else 0
    int direction = 0;        // value reported while held (scene data: -1 left/brake, +1 right/throttle)
    engine::KeyCode buttonPress = engine::KeyCode::None;  // key that also holds the button
    engine::KeyCode alternateButtonPress = engine::KeyCode::None;  // a second key (arrows beside WASD)
    bool stop = false;        // a finger holds the button: the key mirror is suspended

    int ButtonPressed() const { return buttonPressed; }

    void OnPointerDown(const engine::ui::PointerEventData& e) override;
    void OnPointerUp(const engine::ui::PointerEventData& e) override;
    void Update() override;
};

}  // namespace game
