/*
 * Each frame Update turns button and stick reports into the owned bike's controls and its lean and
 * acceleration axes, through ButtonHandling or JoystickHandling. Both offer the throttle to
 * ThrottleForNoseWheelie and set it from the other buttons only if it declines. Start finds the
 * buttons, the stick and the bike controller, then applies the stored layout through
 * ChangeControllerMode, which also stores the mode it is given.
 */
#include "game/input/MobileController0.h"

#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/bike/MotoController.h"
#include "game/input/AxisSmoothing.h"
#include "game/player/LocalPlayer.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

// Gives null when no object has the tag; Pressed and Mirrored read a null button as 0, so a screen
// may lack some of them.
static Ref<MobileButtonHandler> HandlerTagged(const char* tag) {
    GameObject* go = GameObject::FindWithTag(tag);
    return go ? go->GetComponent<MobileButtonHandler>() : nullptr;
}

void MobileController0::Start() {
    backward = HandlerTagged("Backward");
    left = HandlerTagged("Left");
    right = HandlerTagged("Right");
    noseWheelie = HandlerTagged("NoseWheelie");
    // A bike made at run time has no scene references to the screen's throttle and wheelie
    // buttons: they carry tags of their own.
    if (!forward) forward = HandlerTagged("Forward");
    if (!wheelie) wheelie = HandlerTagged("Wheelie");
    motoController = GetComponent<MotoController>();
    joystick = FindObjectOfType<ui::FloatingJoystick>(true);
    // The stored layout is applied to the local player's bike, which need not be the one running
    // this Start.
    if (MotoController* owner = LocalPlayer::Bike().get()) {
        if (auto* mc = owner->GetComponent<MobileController0>())
            mc->ChangeControllerMode(PlayerPrefs::GetInt(prefkeys::kJm, prefkeys::kJmDefault) == 1);
    }
}

void MobileController0::ChangeControllerMode(bool mode) {
    isJoystick = mode;
    if (motoController) motoController->controls.joystick = mode;
    if (joystick) joystick->gameObject()->SetActive(mode);
    for (auto* b : {left.get(), right.get(), wheelie.get()})
        if (b) b->gameObject()->SetActive(!mode);
    PlayerPrefs::SetInt(prefkeys::kJm, mode ? 1 : 0);
}

void MobileController0::MobileInput(int instruction, float& axis, float sensitivity, float gravity, bool isRaw) {
    axis = SmoothAxis(instruction, axis, sensitivity, gravity, isRaw, Time::deltaTime());
}

void MobileController0::UpdateNoseWheelieInput(float& c) {
    MobileInput(Pressed(forward) + Pressed(noseWheelie), motoController->controls.throttle, 1, 1);
    // The throttle control is smoothed and stays within -1 to 1, while the raw axis takes the
    // doubled sum at once: two buttons reporting 1 give 4.
    c = 2.0f * static_cast<float>(Pressed(forward) + Pressed(noseWheelie));
    motoController->rawCustomAccelerationAxis.setValue(c);
}

void MobileController0::StopOnNoseWheelie(float& c) {
    c = 0;
    motoController->controls.throttle = 0;
    motoController->rawCustomAccelerationAxis.setValue(0.0f);
    // The slowing share grows with the frame time: a rate of 8 at 60 fps gives about 0.13, and
    // frames longer than 0.125 s are held at 1.
    motoController->SlowDown(Mathf::Clamp01(Time::deltaTime() * decelerationRate));
}

// The nose-wheelie button takes over the throttle: true when it did.
bool MobileController0::ThrottleForNoseWheelie(float& c) {
    if (Pressed(noseWheelie) == 0) return false;
    // Only above 3 m/s does the button feed the acceleration; at 3 or below the throttle is zeroed
    // and the bike slowed instead.
    if (motoController->GetSpeed() > 3.0f) UpdateNoseWheelieInput(c);
    else StopOnNoseWheelie(c);
    return true;
}

void MobileController0::Update() {
    // The handlers called below use motoController without testing it, so this check must come
    // first.
    if (!motoController || !motoController->IsOwner()) return;
    motoController->controls.brake = Pressed(backward) != 0;
    motoController->controls.joystick = isJoystick;
    if (isJoystick) JoystickHandling();
    else ButtonHandling();
}

void MobileController0::ButtonHandling() {
    MotoController& m = *motoController;
    // Left and right held together, reporting -1 and 1, sum to 0, so the steering returns to the
    // centre at the rate in steerControls.y.
    MobileInput(Pressed(left) + Pressed(right), m.controls.steer, m.steerControls.x, m.steerControls.y);
    MobileInput(Pressed(forward) + Pressed(wheelie) + Pressed(backward) + Pressed(noseWheelie),
                m.controls.throttle, 1, 1);
    // MobileInput changes a float in place, so the lean is smoothed in a local copy and stored at
    // the end.
    float lean = m.customLeanAxis.value();
    MobileInput(Pressed(left) + Pressed(right), lean, m.steerControls.x, m.steerControls.y);
    float c = m.rawCustomAccelerationAxis.value();
    if (!ThrottleForNoseWheelie(c)) {
        // With reports of 1 and -1, forward alone gives 2 and forward with the brake gives 0. This
        // value is applied directly, without smoothing.
        float v = 2.0f * static_cast<float>(Pressed(backward) + Pressed(forward) + Pressed(wheelie));
        m.controls.throttle = v;
        m.rawCustomAccelerationAxis.setValue(v);
    }
    m.controls.wheelie = Pressed(wheelie) != 0;
    m.controls.noseWheelie = Pressed(noseWheelie) != 0;
    m.customLeanAxis.setValue(lean);
}

float MobileController0::JoystickHorizontal() const {
    // Either stick axis off zero claims the steering, so a stick pulled straight down steers 0 and
    // does not fall through to the controller or keys.
    if (joystick && (joystick->Horizontal() != 0.0f || joystick->Vertical() != 0.0f))
        return joystick->Horizontal();
    float pad = Input::module().GetGamepadAxis(GamepadAxis::LeftX);
    if (Mathf::Abs(pad) > gamepadSteerDeadZone) return pad;
    return Mathf::Clamp(static_cast<float>(Mirrored(left) + Mirrored(right)), -1.0f, 1.0f);
}

void MobileController0::JoystickHandling() {
    MotoController& m = *motoController;
    float c = m.rawCustomAccelerationAxis.value();
    // The wheelie key counts as throttle here too, as it does in the button layout; the stick's
    // pull-back gesture does not.
    const int wheelieKey = Mirrored(wheelie);
    if (!ThrottleForNoseWheelie(c)) {
        float v = 2.0f * static_cast<float>(Pressed(backward) + Pressed(forward) + wheelieKey);
        m.controls.throttle = v;
        m.rawCustomAccelerationAxis.setValue(v);
    }
    float h = JoystickHorizontal();
    // At 60 fps k is about 0.04, so lean and steer each close some 4% of their gap to h per frame;
    // the clamp stops a frame longer than 0.4 s from overshooting.
    float k = Mathf::Clamp01(Time::deltaTime() * 2.5f);
    float lean = m.customLeanAxis.value();
    m.customLeanAxis.setValue(lean + (h - lean) * k);
    m.controls.steer += (h - m.controls.steer) * k;
    m.controls.wheelie = (joystick && joystick->Vertical() < joystickYSensitivity) || wheelieKey != 0;
    m.controls.noseWheelie = Pressed(noseWheelie) != 0;
}

}  // namespace game
