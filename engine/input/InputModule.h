#pragma once
// Keyboard, mouse and touch state of one engine. Platform glue (SdlInput) and scripts or tests
// inject events at any time; they are queued and take effect at the next BeginFrame, which also
// rolls the per-frame "went down" and "went up" states. A press and release that both arrive
// between two frames are not lost: the press shows in one frame and the release in the next.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

class InputModule final : public Module {
public:
    explicit InputModule(Engine& e);
    // After the window (order 1000) has polled the platform's events for this frame.
    int order() const override { return 1001; }
    void BeginFrame() override;

    // --- State of this frame ---
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool anyKey() const;
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 mousePosition() const { return mousePosition_; }  // px, y up from the bottom-left
    Vector2 mouseDelta() const { return mouseDelta_; }        // px moved this frame
    Vector2 mouseScrollDelta() const {
        return scrollDelta_;
    }  // wheel steps this frame, y up = away from the user
    // Text typed this frame (UTF-8).
    const std::string& inputString() const { return text_; }

    // Named axes: "Mouse X", "Mouse Y" (mouse movement this frame × 0.1), "Mouse ScrollWheel",
    // "Horizontal" (left/right arrows, A/D) and "Vertical" (up/down arrows, W/S). GetAxisRaw gives
    // −1, 0 or 1 for the key axes; GetAxis smooths them (3 units per second each way, snapping
    // through 0 on reversal). An unknown name logs an error once and reads 0.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;

    // The game controller (the first one connected): sticks and triggers, buttons held. All read
    // 0 / false while none is connected.
    float GetGamepadAxis(GamepadAxis axis) const;
    bool GetGamepadButton(GamepadButton button) const;
    bool gamepadConnected() const { return gamepadConnected_; }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    // The i-th touch of this frame, in the order the fingers went down. Out of range: a logged
    // error and a touch with fingerId −1.
    Touch GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    // The touch with this finger id this frame, or nullptr.
    const Touch* FindTouch(int fingerId) const;
    // On desktop the left mouse button held down acts as one touch.
    bool mouseActsAsTouch = true;

    bool hasFocus() const { return focused_; }

    // Screen size in pixels (the window's drawable size; 1280×720 with no window) and density.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    float screenDpi() const { return screenDpi_; }  // 0 when unknown
    void SetScreenSize(int width, int height);
    void SetScreenDpi(float dpi) { screenDpi_ = dpi; }
    // Pixels along each edge that a notch, a camera hole or rounded corners may hide (the
    // platform's safe area); controls stay inside. Negative values count as 0.
    struct Insets {
        float left = 0, bottom = 0, right = 0, top = 0;
    };
    const Insets& safeInsets() const { return safeInsets_; }
    void SetSafeInsets(Insets insets);

    // --- Injection (scripts, tests, platform glue); effective at the next BeginFrame ---
    void InjectKeyDown(KeyCode key);
    void InjectKeyUp(KeyCode key);
    void InjectMouseMove(Vector2 position, bool fromTouch = false);
    void InjectMouseButton(int button, bool down, bool fromTouch = false);
    void InjectMouseScroll(Vector2 steps);
    // Touches by finger id (scripts choose the ids). Beginning an id that is down already, or
    // moving or ending one that is not, is refused with a logged error.
    void InjectTouchBegin(int fingerId, Vector2 position);
    void InjectTouchMove(int fingerId, Vector2 position);
    void InjectTouchEnd(int fingerId);
    void InjectTouchCancel(int fingerId);
    // Platform touches carry their own 64-bit ids; each gets the lowest free finger id.
    void InjectPlatformTouch(int64_t platformId, TouchPhase phase, Vector2 position);
    void InjectText(std::string_view utf8);
    // A controller's axis (clamped to its range) or button; a disconnect lets go of everything.
    void InjectGamepadAxis(GamepadAxis axis, float value);
    void InjectGamepadButton(GamepadButton button, bool down);
    void InjectGamepadConnected(bool connected);
    // Focus lost releases every held key and button and cancels every touch, so nothing stays
    // pressed while the player is away; both changes are forwarded to Application::SetFocus.
    void InjectFocus(bool focused);

private:
    enum class Kind {
        Key,
        MouseMove,
        MouseButton,
        Scroll,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        Text,
        Focus,
        GamepadAxis,
        GamepadButton,
        GamepadConnected
    };
    struct Pending {
        Kind kind;
        int code = 0;            // key, button, finger id
        bool down = false;       // key/button state, focus
        bool fromTouch = false;  // mouse event synthesised by the platform from a finger
        bool platform = false;   // code is looked up in platformTouch_ via platformId
        int64_t platformId = 0;
        Vector2 position;
        std::string text;
        float value = 0;  // gamepad axis
    };
    struct ButtonState {
        bool held = false, down = false, up = false;
    };
    void Apply(const Pending& p, std::vector<Pending>& carry);
    void ApplyButton(ButtonState& s, const Pending& p, std::vector<Pending>& carry);
    Touch* FindTouchMutable(int fingerId);
    int LowestFreeFingerId() const;
    void UpdateKeyAxes(float dt);
    float KeyAxisRaw(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) const;

    std::vector<Pending> queue_;
    std::vector<Pending> carry_;  // releases and ends held back one frame
    ButtonState keys_[static_cast<int>(KeyCode::Count)];
    ButtonState mouse_[kMouseButtonCount];
    Vector2 mousePosition_, mouseDelta_, scrollDelta_;
    std::string text_;
    std::vector<Touch> touches_;
    std::unordered_map<int64_t, int> platformTouch_;  // platform id → finger id
    int mouseTouchId_ = -1;                           // finger id of the mouse acting as a touch
    float horizontal_ = 0, vertical_ = 0;             // smoothed key axes
    bool focused_ = true;
    float gamepadAxes_[static_cast<int>(GamepadAxis::Count)] = {};
    bool gamepadButtons_[static_cast<int>(GamepadButton::Count)] = {};
    bool gamepadConnected_ = false;
    void ReleaseGamepad();
    int screenWidth_ = 1280, screenHeight_ = 720;
    float screenDpi_ = 0;
    Insets safeInsets_;
    mutable std::unordered_set<std::string> unknownAxes_;
};

}  // namespace engine
