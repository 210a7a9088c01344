#pragma once
// The riding controls: every frame turns the on-screen buttons and the floating joystick into
// the bike controller's input axes and flags. Two layouts: buttons (left/right steer, a wheelie
// button) and joystick (the stick steers and leans, pulling it down pulls wheelies). Throttle,
// brake and nose wheelie are buttons in both. The keyboard and a game controller ride the same
// way in both layouts. Acts only on the locally owned bike.
#include "engine/core/Engine.h"
#include "engine/ui/FloatingJoystick.h"
#include "game/input/MobileButtonHandler.h"

namespace game {

class MotoController;

class MobileController0 : public engine::MonoBehaviour {
public:
    engine::Ref<MotoController> motoController;
    engine::Ref<MobileButtonHandler> forward;      // throttle (scene)
    engine::Ref<MobileButtonHandler> backward;     // brake/reverse, found by tag "Backward"
    engine::Ref<MobileButtonHandler> left, right;  // found by tags "Left" and "Right"
    engine::Ref<MobileButtonHandler> wheelie;      // wheelie button (scene)
    engine::Ref<MobileButtonHandler> noseWheelie;  // found by tag "NoseWheelie"
    float decelerationRate = 8;                    // 1/s, how fast the nose-wheelie button stops a slow bike
    engine::Ref<engine::ui::FloatingJoystick> joystick;
    float joystickYSensitivity = -1;               // vertical deflection below which the stick pulls a wheelie
    float gamepadSteerDeadZone = 0.15f;            // controller stick deflection read as centred
    bool isJoystick = false;

    void ChangeControllerMode(bool mode);
    // Smooths `axis` towards twice `instruction`: at `sensitivity` per second while non-zero,
    // back to 0 at `gravity` per second when zero; `isRaw` takes the doubled value as it is.
    void MobileInput(int instruction, float& axis, float sensitivity, float gravity, bool isRaw = false);
    void UpdateNoseWheelieInput(float& currentAcceleration);
    void StopOnNoseWheelie(float& currentAcceleration);

    // The brake button's report (-1 while held, else 0).
    int backwardPressed() const { return Pressed(backward); }

    void Start() override;
    void Update() override;

private:
    static int Pressed(const engine::Ref<MobileButtonHandler>& b) { return b ? b->ButtonPressed() : 0; }
    // A button that this layout hides still rides on its keys: its mirror, read afresh.
    static int Mirrored(const engine::Ref<MobileButtonHandler>& b) { return b ? b->MirrorReport() : 0; }
    // The joystick layout's steering: the on-screen stick while held, else the controller's
    // stick, else the steering keys.
    float JoystickHorizontal() const;
    void ButtonHandling();
    void JoystickHandling();
    bool ThrottleForNoseWheelie(float& c);
};

}  // namespace game
