/*
 * Turns queued input events into the keyboard, mouse, touch and gamepad state that the queries
 * read. The Inject methods only append to queue_; BeginFrame clears the previous frame's edges and
 * deltas, runs the events held back last time and then the new ones through Apply, and finally
 * moves the smoothed axes. Apply can put a release or a touch end into the carry list, so that it
 * shows one frame after its press. It also calls itself with made-up touch events when the left
 * mouse button acts as a finger.
 */
#include "engine/input/InputModule.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"

namespace engine {

namespace {
constexpr float kMouseAxisScale = 0.1f;   // "Mouse X/Y" per pixel, as the common engines default
// At 3 units per second a held key takes an axis from 0 to 1 in a third of a second.
constexpr float kKeyAxisSensitivity = 3;  // units per second towards a held direction
constexpr float kKeyAxisGravity = 3;      // units per second back to 0 when released
}  // namespace

InputModule::InputModule(Engine& e) : Module(e) {}

InputModule& Input::module() {
    return Engine::current().module<InputModule>();
}

void InputModule::SetSafeInsets(Insets insets) {
    // The comparison is false for NaN too, so that also becomes 0.
    auto positive = [](float v) { return v > 0 ? v : 0.0f; };
    safeInsets_ = {positive(insets.left), positive(insets.bottom), positive(insets.right),
                   positive(insets.top)};
}

void InputModule::SetScreenSize(int width, int height) {
    // A size with either side at zero or below is ignored whole, and the previous size stays.
    if (width > 0 && height > 0) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
}

// ---- queries ----

static bool ValidKey(KeyCode k) {
    // Keeps None, Count and values outside them from being used as an index into keys_, both in
    // the queries and when keys are injected.
    return k > KeyCode::None && k < KeyCode::Count;
}

bool InputModule::GetKey(KeyCode key) const {
    return ValidKey(key) && keys_[static_cast<int>(key)].held;
}
bool InputModule::GetKeyDown(KeyCode key) const {
    return ValidKey(key) && keys_[static_cast<int>(key)].down;
}
bool InputModule::GetKeyUp(KeyCode key) const {
    return ValidKey(key) && keys_[static_cast<int>(key)].up;
}
bool InputModule::anyKey() const {
    for (auto& k : keys_)
        if (k.held) return true;
    for (auto& m : mouse_)
        if (m.held) return true;
    return false;
}
bool InputModule::GetMouseButton(int b) const {
    return b >= 0 && b < kMouseButtonCount && mouse_[b].held;
}
bool InputModule::GetMouseButtonDown(int b) const {
    return b >= 0 && b < kMouseButtonCount && mouse_[b].down;
}
bool InputModule::GetMouseButtonUp(int b) const {
    return b >= 0 && b < kMouseButtonCount && mouse_[b].up;
}

float InputModule::KeyAxisRaw(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) const {
    float v = 0;
    // Two keys for the same direction count once, and opposite directions held together cancel to
    // 0.
    if (GetKey(pos1) || GetKey(pos2)) v += 1;
    if (GetKey(neg1) || GetKey(neg2)) v -= 1;
    return v;
}

float InputModule::GetAxisRaw(std::string_view name) const {
    if (name == "Mouse X") return mouseDelta_.x * kMouseAxisScale;
    if (name == "Mouse Y") return mouseDelta_.y * kMouseAxisScale;
    if (name == "Mouse ScrollWheel") return scrollDelta_.y * kMouseAxisScale;
    if (name == "Horizontal")
        return KeyAxisRaw(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D);
    if (name == "Vertical") return KeyAxisRaw(KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W);
    // insert reports true only for a name not yet in the set, which keeps a script that asks every
    // frame from flooding the log.
    if (unknownAxes_.insert(std::string(name)).second)
        Debug::LogError(Str("Input axis \"", name, "\" is not set up; the known axes are Mouse X, Mouse Y, ",
                            "Mouse ScrollWheel, Horizontal and Vertical"));
    return 0;
}

float InputModule::GetAxis(std::string_view name) const {
    if (name == "Horizontal") return horizontal_;
    if (name == "Vertical") return vertical_;
    // The mouse axes are movements of this frame and are not smoothed; unknown names also end up
    // here and get their error from GetAxisRaw.
    return GetAxisRaw(name);
}

Touch InputModule::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) {
        Debug::LogError(Str("Input.GetTouch(", index, "): there are ", touchCount(), " touches this frame"));
        Touch none;
        none.fingerId = -1;
        return none;
    }
    return touches_[index];
}

const Touch* InputModule::FindTouch(int fingerId) const {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

Touch* InputModule::FindTouchMutable(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// With ids 0 and 2 taken this returns 1. A touch that ended this frame is still in touches_, so
// its id is not handed out again before the next BeginFrame drops it.
int InputModule::LowestFreeFingerId() const {
    for (int id = 0;; ++id)
        if (!FindTouch(id)) return id;
}

// ---- injection ----

void InputModule::InjectKeyDown(KeyCode key) {
    if (!ValidKey(key)) return;
    queue_.push_back({Kind::Key, static_cast<int>(key), true});
}
void InputModule::InjectKeyUp(KeyCode key) {
    if (!ValidKey(key)) return;
    queue_.push_back({Kind::Key, static_cast<int>(key), false});
}
void InputModule::InjectMouseMove(Vector2 position, bool fromTouch) {
    Pending p{Kind::MouseMove};
    p.position = position;
    p.fromTouch = fromTouch;
    queue_.push_back(p);
}
void InputModule::InjectMouseButton(int button, bool down, bool fromTouch) {
    if (button < 0 || button >= kMouseButtonCount) return;
    Pending p{Kind::MouseButton, button, down};
    p.fromTouch = fromTouch;
    queue_.push_back(p);
}
void InputModule::InjectMouseScroll(Vector2 steps) {
    Pending p{Kind::Scroll};
    p.position = steps;
    queue_.push_back(p);
}
void InputModule::InjectTouchBegin(int fingerId, Vector2 position) {
    Pending p{Kind::TouchBegin, fingerId};
    p.position = position;
    queue_.push_back(p);
}
void InputModule::InjectTouchMove(int fingerId, Vector2 position) {
    Pending p{Kind::TouchMove, fingerId};
    p.position = position;
    queue_.push_back(p);
}
void InputModule::InjectTouchEnd(int fingerId) {
    queue_.push_back({Kind::TouchEnd, fingerId});
}
void InputModule::InjectTouchCancel(int fingerId) {
    queue_.push_back({Kind::TouchCancel, fingerId});
}
void InputModule::InjectPlatformTouch(int64_t platformId, TouchPhase phase, Vector2 position) {
    // Moved and Stationary both become a move. The finger id is left to Apply, since which ids are
    // free is known only once the earlier events have been applied.
    Kind k = phase == TouchPhase::Began      ? Kind::TouchBegin
             : phase == TouchPhase::Ended    ? Kind::TouchEnd
             : phase == TouchPhase::Canceled ? Kind::TouchCancel
                                             : Kind::TouchMove;
    Pending p{k};
    p.platform = true;
    p.platformId = platformId;
    p.position = position;
    queue_.push_back(p);
}
void InputModule::InjectText(std::string_view utf8) {
    Pending p{Kind::Text};
    p.text = std::string(utf8);
    queue_.push_back(p);
}
void InputModule::InjectFocus(bool focused) {
    queue_.push_back({Kind::Focus, 0, focused});
}
void InputModule::InjectGamepadAxis(GamepadAxis axis, float value) {
    // Infinities and NaN are dropped here, before the clamp, so a stored axis is always a finite
    // number.
    if (axis < GamepadAxis::LeftX || axis >= GamepadAxis::Count || !std::isfinite(value)) return;
    Pending p{Kind::GamepadAxis, static_cast<int>(axis)};
    bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    // A value of -0.5 stays as it is on a stick but becomes 0 on a trigger.
    p.value = Mathf::Clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    queue_.push_back(p);
}
void InputModule::InjectGamepadButton(GamepadButton button, bool down) {
    if (button < GamepadButton::A || button >= GamepadButton::Count) return;
    queue_.push_back({Kind::GamepadButton, static_cast<int>(button), down});
}
void InputModule::InjectGamepadConnected(bool connected) {
    queue_.push_back({Kind::GamepadConnected, 0, connected});
}

float InputModule::GetGamepadAxis(GamepadAxis axis) const {
    if (axis < GamepadAxis::LeftX || axis >= GamepadAxis::Count) return 0;
    return gamepadAxes_[static_cast<int>(axis)];
}
bool InputModule::GetGamepadButton(GamepadButton button) const {
    if (button < GamepadButton::A || button >= GamepadButton::Count) return false;
    return gamepadButtons_[static_cast<int>(button)];
}
void InputModule::ReleaseGamepad() {
    for (float& a : gamepadAxes_) a = 0;
    for (bool& b : gamepadButtons_) b = false;
}

// ---- the frame ----

void InputModule::BeginFrame() {
    // Only the edges are cleared; held lasts until a release is applied.
    for (auto& k : keys_) k.down = k.up = false;
    for (auto& m : mouse_) m.down = m.up = false;
    mouseDelta_ = scrollDelta_ = Vector2::zero();
    text_.clear();
    // A finished touch has been visible for one frame with its final phase and goes now. This must
    // come before the events are applied, or touches ending in this frame would vanish unseen.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
    }

    std::vector<Pending> events;
    // Events held back last frame are older than those in the queue, so they go first.
    events.swap(carry_);
    events.insert(events.end(), std::make_move_iterator(queue_.begin()),
                  std::make_move_iterator(queue_.end()));
    // Emptied before anything is applied, so an event injected from within Apply, say by code that
    // reacts to the focus change, stays queued for the next frame.
    queue_.clear();
    std::vector<Pending> carry;
    for (auto& p : events) Apply(p, carry);
    carry_ = std::move(carry);

    // Comes after the events, so the axes already follow the keys pressed or released this frame.
    UpdateKeyAxes(engine().time.unscaledDeltaTime);
}

// A repeated press of a held button gives no second down, and a release of one that is not held
// does nothing. If press and release arrive together, this frame shows down and held, and the
// carried release shows up in the next.
void InputModule::ApplyButton(ButtonState& s, const Pending& p, std::vector<Pending>& carry) {
    if (p.down) {
        if (!s.held) s.held = s.down = true;
    } else if (s.held) {
        if (s.down) {
            carry.push_back(p);  // went down this frame: the release shows in the next one
        } else {
            s.held = false;
            s.up = true;
        }
    }
}

void InputModule::Apply(const Pending& p, std::vector<Pending>& carry) {
    switch (p.kind) {
        case Kind::Key:
            ApplyButton(keys_[p.code], p, carry);
            break;
        case Kind::MouseMove:
            // Adds up over the frame: from x = 10, moves to 13 and then 20 give a delta of 10.
            mouseDelta_ += p.position - mousePosition_;
            mousePosition_ = p.position;
            // Mouse events the platform made from a finger are left out, as they must not drive a
            // second touch.
            if (mouseTouchId_ >= 0 && !p.fromTouch) {
                Pending move{Kind::TouchMove, mouseTouchId_};
                move.position = p.position;
                Apply(move, carry);
            }
            break;
        case Kind::MouseButton: {
            // Read before ApplyButton changes it; the code below needs to tell a real press or
            // release from a repeated one.
            bool wasHeld = mouse_[p.code].held;
            ApplyButton(mouse_[p.code], p, carry);
            if (p.code != 0 || p.fromTouch || !mouseActsAsTouch) break;
            if (p.down && !wasHeld && mouseTouchId_ < 0) {
                mouseTouchId_ = LowestFreeFingerId();
                Pending begin{Kind::TouchBegin, mouseTouchId_};
                begin.position = mousePosition_;
                Apply(begin, carry);
            } else if (!p.down && wasHeld && !mouse_[0].held && mouseTouchId_ >= 0) {
                Pending end{Kind::TouchEnd, mouseTouchId_};
                Apply(end, carry);
            }
            break;
        }
        case Kind::Scroll:
            scrollDelta_ += p.position;
            break;
        case Kind::TouchBegin: {
            int id = p.code;
            if (p.platform) {
                if (platformTouch_.count(p.platformId)) return;  // the platform repeated itself
                id = LowestFreeFingerId();
                platformTouch_[p.platformId] = id;
            } else if (FindTouch(id)) {
                Debug::LogError(Str("Input: touch ", id, " began while it is already down; ignored"));
                return;
            }
            Touch t;
            t.fingerId = id;
            t.position = p.position;
            t.phase = TouchPhase::Began;
            touches_.push_back(t);
            break;
        }
        case Kind::TouchMove:
        case Kind::TouchEnd:
        case Kind::TouchCancel: {
            int id = p.code;
            if (p.platform) {
                auto it = platformTouch_.find(p.platformId);
                if (it == platformTouch_.end()) return;  // a finger that went down before we listened
                id = it->second;
            }
            Touch* t = FindTouchMutable(id);
            // An ended touch stays in the list until the next BeginFrame, so its phase has to be
            // checked as well as its presence.
            if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) {
                if (!p.platform)
                    Debug::LogError(Str("Input: touch ", id, " is not down; the ",
                                        p.kind == Kind::TouchMove ? "move" : "end", " is ignored"));
                return;
            }
            if (p.kind == Kind::TouchMove) {
                t->deltaPosition += p.position - t->position;
                t->position = p.position;
                // A touch that moves in its first frame keeps Began, so scripts do not miss its
                // start; the movement still shows in deltaPosition.
                if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                break;
            }
            if (t->phase == TouchPhase::Began) {
                // The platform id stays mapped until the end is really applied, because the
                // carried event has to look it up again.
                carry.push_back(p);  // went down this frame: the end shows in the next one
                break;
            }
            t->phase = p.kind == Kind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
            if (p.platform) platformTouch_.erase(p.platformId);
            if (id == mouseTouchId_) mouseTouchId_ = -1;
            break;
        }
        case Kind::Text:
            text_ += p.text;
            break;
        case Kind::GamepadAxis:
            gamepadAxes_[p.code] = p.value;
            break;
        case Kind::GamepadButton:
            gamepadButtons_[p.code] = p.down;
            break;
        case Kind::GamepadConnected:
            gamepadConnected_ = p.down;
            if (!p.down) ReleaseGamepad();
            break;
        case Kind::Focus: {
            // A repeated report of the same focus state must not release keys or call SetFocus
            // again.
            if (p.down == focused_) break;
            focused_ = p.down;
            if (!focused_) {
                // Keys are released directly, not through ApplyButton, which would hold back those
                // pressed in this very frame.
                for (auto& k : keys_)
                    if (k.held) {
                        k.held = false;
                        k.up = true;
                    }
                for (auto& m : mouse_)
                    if (m.held) {
                        m.held = false;
                        m.up = true;
                    }
                for (auto& t : touches_)
                    if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
                // Fingers still on the screen are forgotten here, so their later moves and ends
                // find no entry and are ignored without an error.
                platformTouch_.clear();
                mouseTouchId_ = -1;
                ReleaseGamepad();
                // The held-back releases and ends belong to keys and touches just let go; a
                // carried end of a script's touch would be refused with an error next frame.
                std::erase_if(carry, [](const Pending& c) { return c.kind != Kind::Focus; });
            }
            // Runs last, so whatever SetFocus reaches already sees the new focus state and, on a
            // loss, no key held.
            Engine::Scope scope(engine());
            Application::SetFocus(focused_);
            break;
        }
    }
}

void InputModule::UpdateKeyAxes(float dt) {
    auto step = [dt](float& axis, float raw) {
        if (raw != 0) {
            // With axis 0.6, raw -1 and dt 0.1, the axis first drops to 0 and then moves to -0.3.
            if (axis * raw < 0) axis = 0;  // reversing snaps through zero
            axis = Mathf::Clamp(axis + raw * kKeyAxisSensitivity * dt, -1.0f, 1.0f);
        } else {
            // Shrinks the magnitude and puts the sign back, so the axis stops at 0 and never
            // crosses it: with dt 0.1, -0.5 becomes -0.2 and then 0.
            float m = Mathf::Max(Mathf::Abs(axis) - kKeyAxisGravity * dt, 0.0f);
            axis = axis >= 0 ? m : -m;
        }
    };
    step(horizontal_, GetAxisRaw("Horizontal"));
    step(vertical_, GetAxisRaw("Vertical"));
}

}  // namespace engine
