#pragma once
// Settings of an older control scheme: a steering sensitivity set from a menu control, and the
// axis smoothing rule on unscaled time. It drives nothing.
#include "engine/core/Engine.h"
#include "engine/ui/FloatingJoystick.h"
#include "game/input/MobileButtonHandler.h"

namespace game {

class MotoController;

class MobileController : public engine::MonoBehaviour {
public:
    float steerSpeed = 1;
    engine::Ref<engine::ui::FloatingJoystick> joystick;
    engine::Ref<MobileButtonHandler> forward, backward, left, right, wheelie;
    engine::Ref<MotoController> motoController;

    void Start() override;
    void FixedUpdate() override {}
    void DefinirSensibilidade(float valor) { steerSpeed = valor; }
    // axis towards twice `instruction` at `sensitivity`/s, back to 0 at `gravity`/s, on unscaled time.
    float MobileInput(int instruction, float& axis, float sensitivity, float gravity, bool isRaw = false);
};

}  // namespace game
