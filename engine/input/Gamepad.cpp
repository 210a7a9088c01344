/*
 * Makes a game controller act as a keyboard: SDL controller events become key presses and releases
 * injected into the input module. StartGamepads brings up SDL's controller subsystem;
 * FeedGamepadEvent then opens and closes pads and passes buttons and axes on to Hold. Several
 * sources can press the same key, so a mask per key, shared by the connected pads, decides when a
 * press or release is injected.
 */
#include "engine/input/Gamepad.h"

#include <SDL2/SDL.h>

#include <array>
#include <map>

#include "engine/core/Log.h"
#include "engine/input/InputModule.h"

namespace engine {
namespace {

// Where a held key comes from: a key stays down while any of its sources holds it.
enum Source : unsigned {
    kDpad = 1u << 0,
    kStick = 1u << 1,
    kTrigger = 1u << 2,
    kButton = 1u << 3,
};

// Sticks and triggers count as pressed past this much of their travel, and as released below
// the lower value, so a resting stick's noise does not flicker a key.
constexpr int kPressAt = 16000;
constexpr int kReleaseAt = 12000;

struct Pads {
    std::map<SDL_JoystickID, SDL_GameController*> open;
    std::map<KeyCode, unsigned> held;  // key -> sources holding it
};
Pads& pads() {
    static Pads p;
    return p;
}

// Injects an event only when the mask changes between empty and non-empty. With UpArrow held by
// the stick (2) and the trigger (4) the mask is 6; letting go of the stick leaves 4, so the key up
// waits for the trigger.
void Hold(InputModule& in, KeyCode key, unsigned source, bool down) {
    unsigned& mask = pads().held[key];
    unsigned before = mask;
    mask = down ? (mask | source) : (mask & ~source);
    if (!before && mask) in.InjectKeyDown(key);
    if (before && !mask) in.InjectKeyUp(key);
}

KeyCode ButtonKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyCode::Space;  // wheelie
        case SDL_CONTROLLER_BUTTON_B:
            return KeyCode::LeftShift;  // nose wheelie
        case SDL_CONTROLLER_BUTTON_X:
            return KeyCode::R;  // back on the bike
        case SDL_CONTROLLER_BUTTON_Y:
            return KeyCode::C;  // engine cut-off
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyCode::UpArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyCode::DownArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyCode::LeftArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyCode::RightArrow;
        default:
            return KeyCode::None;
    }
}

bool IsDpad(Uint8 button) {
    // Relies on SDL numbering the four D-pad buttons consecutively, from up to right.
    return button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

// Hysteresis on one direction of an axis.
void AxisKey(InputModule& in, KeyCode key, unsigned source, int amount) {
    // The last state picks the threshold: a rise to 16000 presses the key, a drop to 13000 keeps
    // it, and 11999 releases it.
    bool isHeld = (pads().held[key] & source) != 0;
    if (!isHeld && amount >= kPressAt) Hold(in, key, source, true);
    if (isHeld && amount < kReleaseAt) Hold(in, key, source, false);
}

}  // namespace

void StartGamepads() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Debug::Log(Str("Gamepads: not available (", SDL_GetError(), ")"));
}

bool FeedGamepadEvent(InputModule& in, const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // SDL puts a device index in the added event but an instance id in the removed one, so
            // the pad is stored under its instance id for the removal to find.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                pads().open[id] = pad;
                Debug::Log(Str("Gamepad connected: ",
                               SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads().open.find(e.cdevice.which);
            if (it != pads().open.end()) {
                SDL_GameControllerClose(it->second);
                pads().open.erase(it);
            }
            // Nothing stays held by a pad that is gone.
            if (pads().open.empty())
                for (auto& [key, mask] : pads().held)
                    if (mask) {
                        mask = 0;
                        in.InjectKeyUp(key);
                    }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            KeyCode key = ButtonKey(e.cbutton.button);
            if (key != KeyCode::None)
                Hold(in, key, IsDpad(e.cbutton.button) ? kDpad : kButton, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // As an int, the axis minimum of -32768 negates to 32768 without overflow.
            int v = e.caxis.value;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    // Each direction sees the axis with its own sign: at v = 20000 the right key
                    // is pressed, while the left one gets -20000 and is released if it was held.
                    AxisKey(in, KeyCode::LeftArrow, kStick, -v);
                    AxisKey(in, KeyCode::RightArrow, kStick, v);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:  // SDL's y grows downwards
                    AxisKey(in, KeyCode::UpArrow, kStick, -v);
                    AxisKey(in, KeyCode::DownArrow, kStick, v);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    AxisKey(in, KeyCode::UpArrow, kTrigger, v);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    AxisKey(in, KeyCode::DownArrow, kTrigger, v);
                    break;
                default:
                    break;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace engine
