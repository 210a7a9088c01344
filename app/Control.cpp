/*
 * Reads a control step from a line of JSON and applies it as presses and releases. Apply turns the
 * names into controls or keys and compares them with what the previous step held: it lifts what is
 * gone, presses what is new and leaves the rest down, so a name repeated over several steps is one
 * long press. The stick has its own flag and is moved on each step that gives it. Running the
 * frames is left to the caller.
 */
#include "app/Control.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/UiControl.h"
#include "game/input/MobileButtonHandler.h"

using namespace engine;

namespace app {

std::optional<ControlStep> ParseControlStep(const std::string& line, std::string& error) {
    // With exceptions turned off, malformed text gives a discarded value, which the next test
    // refuses together with valid JSON that is not an object.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "a step is one JSON object a line, like {\"hold\":[\"Forward\"],\"frames\":6}";
        return std::nullopt;
    }
    ControlStep s;
    if (j.contains("hold")) {
        const auto& h = j["hold"];
        if (!h.is_array()) {
            error = "\"hold\" must be a list of control or key names";
            return std::nullopt;
        }
        for (const auto& n : h) {
            if (!n.is_string() || n.get<std::string>().empty()) {
                error = "\"hold\" must be a list of control or key names";
                return std::nullopt;
            }
            s.hold.push_back(n.get<std::string>());
        }
    }
    if (j.contains("stick")) {
        const auto& k = j["stick"];
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) {
            error = "\"stick\" must be [horizontal, vertical], each -1..1";
            return std::nullopt;
        }
        s.hasStick = true;
        // Values out of range are clamped, not refused: [2, -0.5] becomes 1 and -0.5.
        s.stickX = std::clamp(k[0].get<float>(), -1.0f, 1.0f);
        s.stickY = std::clamp(k[1].get<float>(), -1.0f, 1.0f);
    }
    if (j.contains("frames")) {
        const auto& f = j["frames"];
        // The range is checked as long long before narrowing to int, so 5000000000 is refused
        // instead of wrapping. A number written as 6.0 is not an integer here and is refused too.
        if (!f.is_number_integer() || f.get<long long>() < 1 || f.get<long long>() > 100000) {
            error = "\"frames\" must be a whole number from 1 to 100000";
            return std::nullopt;
        }
        s.frames = f.get<int>();
    }
    // An unknown field is an error, so a misspelt "frame" is reported instead of quietly running
    // the default single frame.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "hold" && it.key() != "stick" && it.key() != "frames") {
            error = "unknown field \"" + it.key() + "\" (fields are hold, stick, frames)";
            return std::nullopt;
        }
    return s;
}

// A riding button by name, shown or hidden (the other layout hides some of them).
static game::MobileButtonHandler* RidingButton(const std::string& name) {
    for (game::MobileButtonHandler* b : FindObjectsOfType<game::MobileButtonHandler>(true))
        if (b->gameObject()->name == name) return b;
    return nullptr;
}

std::optional<ControlHolds::Held> ControlHolds::Resolve(const std::string& name) const {
    // The order matters: a control on screen wins over a key of the same name, and a hidden riding
    // button is tried before the plain key names.
    if (GameObject* go = GameObject::Find(name); go && go->activeInHierarchy())
        return Held{Held::Kind::Control, name, 0};
    if (game::MobileButtonHandler* b = RidingButton(name); b && b->buttonPress != KeyCode::None)
        return Held{Held::Kind::Key, name, static_cast<int>(b->buttonPress)};
    if (KeyCode k = KeyCodeFromName(name); k != KeyCode::None)
        return Held{Held::Kind::Key, name, static_cast<int>(k)};
    return std::nullopt;
}

// The kind was fixed when the name was resolved, so a hold is lifted the same way it was pressed
// even if the layout has changed since.
void ControlHolds::Release(const Held& h) {
    if (h.kind == Held::Kind::Control) {
        // The control may have been hidden meanwhile; lifting a finger off it is then moot.
        if (GameObject* go = GameObject::Find(h.name); go && go->activeInHierarchy()) ui::Release(h.name);
    } else {
        Input::module().InjectKeyUp(static_cast<KeyCode>(h.key));
    }
}

bool ControlHolds::Apply(const ControlStep& step, std::string& error) {
    std::vector<Held> wanted;
    bool ok = true;
    for (const std::string& name : step.hold) {
        std::optional<Held> h = Resolve(name);
        if (!h) {
            // Only the first unknown name is reported; later ones must not overwrite it.
            if (ok) error = "'" + name + "' is neither a riding control nor a key";
            ok = false;
            continue;
        }
        // A name listed twice is held once, so it gets one press and one release.
        if (std::find(wanted.begin(), wanted.end(), *h) == wanted.end()) wanted.push_back(*h);
    }
    // With Forward and Wheelie held and a step listing Forward and w, Wheelie is lifted here,
    // Forward is left alone and w goes down in the next loop. A button hidden since the last step
    // resolves to its key, which counts as a different hold: the control is dropped and the key
    // pressed.
    for (const Held& h : held_)
        if (std::find(wanted.begin(), wanted.end(), h) == wanted.end()) Release(h);
    for (const Held& h : wanted) {
        if (std::find(held_.begin(), held_.end(), h) != held_.end()) continue;
        if (h.kind == Held::Kind::Control)
            ui::Press(h.name);
        else
            Input::module().InjectKeyDown(static_cast<KeyCode>(h.key));
    }
    // Stored even when a name was unknown, since the known ones are now down and the next step
    // must be able to lift them.
    held_ = std::move(wanted);
    if (step.hasStick) {
        // A later step without a stick lets go only if this call returned true.
        stickHeld_ = ui::MoveJoystick("Joystick", step.stickX, step.stickY);
    } else if (stickHeld_) {
        if (GameObject* go = GameObject::Find("Joystick"); go && go->activeInHierarchy())
            ui::Release("Joystick");
        stickHeld_ = false;
    }
    return ok;
}

void ControlHolds::ReleaseAll() {
    for (const Held& h : held_) Release(h);
    held_.clear();
}

}  // namespace app
