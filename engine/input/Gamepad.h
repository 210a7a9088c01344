#pragma once
// A game controller's sticks, triggers and buttons, as the input module keeps them.
namespace engine {

// Sticks read -1..1 with y up positive (away from the player); triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

}  // namespace engine
