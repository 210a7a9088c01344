/*
 * Turns SDL events into calls on the engine's InputModule, one event per call of FeedSdlEvent.
 * Key, button and axis codes go through small lookup functions, and codes without a counterpart
 * are dropped. Pointer positions arrive in window points with y down and leave in drawable pixels
 * with y up, so the conversion also refreshes the module's screen size. One game controller is
 * open at a time: g_pad is set and cleared by the device events, filters the axis and button
 * events by instance id, and is closed by StopSdlGamepads.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <optional>

#include "engine/core/Log.h"
#include "engine/input/InputModule.h"

namespace engine {

namespace {

// The three ranges work by offset, so they need the KeyCode enumerators to stay in the same
// unbroken order as SDL's codes. SDLK_c is SDLK_a + 2, which gives KeyCode::A + 2 = C; inserting
// an enumerator between A and Z would shift the letters after it.
KeyCode FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_SPACE:
            return KeyCode::Space;
        // Both Enter keys become Return, so letting go of one while the other is held still sends
        // a key-up for Return.
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // the phone's back button
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_MINUS:
            return KeyCode::Minus;
        case SDLK_EQUALS:
            return KeyCode::Equals;
        case SDLK_COMMA:
            return KeyCode::Comma;
        case SDLK_PERIOD:
            return KeyCode::Period;
        case SDLK_SLASH:
            return KeyCode::Slash;
        // FeedSdlEvent drops None, so keys without a mapping cause no key call at all.
        default:
            return KeyCode::None;
    }
}

// Window size in points and the drawable size in pixels; mouse events come in points.
struct WindowScale {
    // Zero pixels means the size is not known; callers test pixelsW before handing the size to the
    // input module.
    int pixelsW = 0, pixelsH = 0;
    float sx = 1, sy = 1;
};
// Derives the factors from points to pixels: a window of 800 x 600 points with a drawable of 1600
// x 1200 pixels gives sx = sy = 2. An id that names no window returns factors of 1 and a size of
// 0.
WindowScale ScaleOf(Uint32 windowId) {
    WindowScale s;
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return s;
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(w, &pw, &ph);
    SDL_GetWindowSize(w, &ww, &wh);
    // Without a usable drawable size, points count as pixels and both factors come out as 1.
    if (pw <= 0 || ph <= 0) {
        pw = ww;
        ph = wh;
    }
    s.pixelsW = pw;
    s.pixelsH = ph;
    // A window of zero width or height keeps the factors at 1 instead of dividing by zero.
    if (ww > 0 && wh > 0) {
        s.sx = static_cast<float>(pw) / ww;
        s.sy = static_cast<float>(ph) / wh;
    }
    return s;
}

// The results follow the numbering described at kMouseButtonCount. Other buttons, such as the side
// buttons, give -1, and the caller then skips the whole event, position included.
int MouseButtonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

namespace {

// Null while no controller is open. While it is set, further device-added events are ignored.
SDL_GameController* g_pad = nullptr;  // the controller that rides; the first one connected
// Pairs one SDL_InitSubSystem with one SDL_QuitSubSystem, because SDL counts the references to a
// subsystem.
bool g_padsStarted = false;

// Buttons outside this list, for example the stick clicks, give nullopt and their events are
// dropped.
std::optional<GamepadButton> FromSdlButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return GamepadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return GamepadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return GamepadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return GamepadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return GamepadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return GamepadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return GamepadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return GamepadButton::DpadRight;
        default:
            return std::nullopt;
    }
}

std::optional<GamepadAxis> FromSdlAxis(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return GamepadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return GamepadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return GamepadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return GamepadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return GamepadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return GamepadAxis::RightTrigger;
        default:
            return std::nullopt;
    }
}

// Compares joystick instance ids, which is what the removed, axis and button events carry. The
// added event carries a device index instead, so it must not be tested with this.
bool IsRidingPad(SDL_JoystickID id) {
    return g_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_pad)) == id;
}

}  // namespace

// Calling it again after a success does nothing and returns true; after a failure the next call
// tries again.
bool StartSdlGamepads() {
    if (g_padsStarted) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Debug::Log(
            Str("Input: game controllers are not available (", SDL_GetError(), "); keyboard and touch ride"));
        return false;
    }
    g_padsStarted = true;
    return true;
}

void StopSdlGamepads() {
    if (!g_padsStarted) return;
    // The controller has to be closed while its subsystem is still running, so this comes before
    // SDL_QuitSubSystem.
    if (g_pad) SDL_GameControllerClose(g_pad);
    g_pad = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_padsStarted = false;
}

void FeedSdlEvent(Engine& engine, const SDL_Event& e) {
    InputModule& in = engine.module<InputModule>();
    auto toScreen = [&](Uint32 windowId, float x, float y) {
        WindowScale s = ScaleOf(windowId);
        // The size is stored before screenHeight() is read, so that the y flip uses the current
        // height. With 800 x 600 points on 1600 x 1200 pixels, the point (100, 50) becomes (200,
        // 1200 - 100) = (200, 1100).
        if (s.pixelsW > 0) in.SetScreenSize(s.pixelsW, s.pixelsH);
        return Vector2(x * s.sx, static_cast<float>(in.screenHeight()) - y * s.sy);
    };
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (!g_pad) {
                // For this event `which` is a device index, the form SDL_GameControllerOpen takes.
                // If opening fails, g_pad stays null and a later added event can try again.
                g_pad = SDL_GameControllerOpen(e.cdevice.which);
                if (g_pad) {
                    Debug::Log(Str("Input: game controller '", SDL_GameControllerName(g_pad), "' rides"));
                    in.InjectGamepadConnected(true);
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (IsRidingPad(e.cdevice.which)) {
                SDL_GameControllerClose(g_pad);
                g_pad = nullptr;
                in.InjectGamepadConnected(false);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (!IsRidingPad(e.caxis.which)) break;
            if (auto a = FromSdlAxis(e.caxis.axis)) {
                // SDL's range is -32768..32767, so the result is 1 at one end and a hair past -1
                // at the other.
                float v = static_cast<float>(e.caxis.value) / 32767.0f;
                // SDL's stick y grows towards the player; ours grows away from them.
                if (*a == GamepadAxis::LeftY || *a == GamepadAxis::RightY) v = -v;
                in.InjectGamepadAxis(*a, v);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!IsRidingPad(e.cbutton.which)) break;
            if (auto b = FromSdlButton(e.cbutton.button))
                in.InjectGamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key sends further key-down events with repeat set; dropping them leaves one
            // down and one up per press.
            if (e.key.repeat) break;
            KeyCode k = FromSdl(e.key.keysym.sym);
            if (k == KeyCode::None) break;
            if (e.type == SDL_KEYDOWN)
                in.InjectKeyDown(k);
            else
                in.InjectKeyUp(k);
            break;
        }
        // Typed text comes as its own UTF-8 event, after keyboard layout and composition, so it is
        // passed on independently of the key codes.
        case SDL_TEXTINPUT:
            in.InjectText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            in.InjectMouseMove(
                toScreen(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                e.motion.which == SDL_TOUCH_MOUSEID);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = MouseButtonIndex(e.button.button);
            if (b < 0) break;
            bool fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
            // The position goes in ahead of the button, so a press lands at its own coordinates
            // even when no motion event came before it.
            in.InjectMouseMove(
                toScreen(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                fromTouch);
            in.InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, fromTouch);
            break;
        }
        case SDL_MOUSEWHEEL: {
            float dy = static_cast<float>(e.wheel.y), dx = static_cast<float>(e.wheel.x);
            // With flipped ("natural") scrolling SDL reports the opposite signs; negating both
            // gives the same direction as a normal wheel.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            in.InjectMouseScroll(Vector2(dx, dy));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse already acts as a touch
            // Finger coordinates are 0..1 of the window, y down.
            Vector2 p(e.tfinger.x * static_cast<float>(in.screenWidth()),
                      (1.0f - e.tfinger.y) * static_cast<float>(in.screenHeight()));
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            // Mixes the device id into the upper half of the key, so equal finger ids on two
            // devices stay apart: finger 5 gives 4294967301 on device 1 and 8589934597 on device
            // 2.
            in.InjectPlatformTouch(
                static_cast<int64_t>(e.tfinger.fingerId) ^ (static_cast<int64_t>(e.tfinger.touchId) << 32),
                phase, p);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    in.InjectFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    in.InjectFocus(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: {
                    // The event's own size is in points, so the pixel size is looked up from the
                    // window. SDL may send both events for one resize; the second merely sets the
                    // size again.
                    WindowScale s = ScaleOf(e.window.windowID);
                    if (s.pixelsW > 0) in.SetScreenSize(s.pixelsW, s.pixelsH);
                    break;
                }
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace engine
