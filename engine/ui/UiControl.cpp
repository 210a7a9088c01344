/*
 * Finds shown objects by name and operates their controls immediately. Press, Release and the
 * joystick hold go through the interface system, which knows what code is holding down, while
 * values, options, text and colours go through the widget's own methods. A hold lasts across
 * calls, so each Press or MoveJoystick needs a later Release.
 */
#include "engine/ui/UiControl.h"

#include "engine/core/Engine.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
UiSystem& system() {
    return Engine::current().module<UiSystem>();
}

GameObject* Shown(std::string_view name, const char* op) {
    GameObject* go = GameObject::Find(name);
    if (!go) Debug::LogError(Str("ui::", op, ": no shown object \"", name, "\""));
    return go;
}
}  // namespace

bool Press(std::string_view name) {
    GameObject* go = Shown(name, "Press");
    if (!go) return false;
    if (!system().CodePress(go)) {
        Debug::LogError(
            Str("ui::Press: \"", name, "\" has no control that takes presses (or it is not interactable)"));
        return false;
    }
    return true;
}

bool Release(std::string_view name) {
    GameObject* go = GameObject::Find(name);
    // Find gives nothing for a hidden object, so all objects are searched for one of this name
    // that code is still pressing. Without this, a control hidden by its own press could not be
    // released.
    if (!go) {
        // A hidden control can still be let go of.
        for (auto& o : Engine::current().objects())
            if (o->name == name && system().IsCodePressed(o.get())) go = o.get();
    }
    if (!go || !system().CodeRelease(go)) {
        Debug::LogError(Str("ui::Release: \"", name, "\" is not pressed"));
        return false;
    }
    return true;
}

bool Tap(std::string_view name) {
    // A failed press skips the release, so only the press logs an error.
    return Press(name) && Release(name);
}

bool SetSliderValue(std::string_view name, float value) {
    auto* s = Find<Slider>(name);
    if (!s) return false;
    // The slider constrains the value itself, so an out-of-range number still returns true, and
    // setting the value it already has notifies nobody.
    s->setValue(value);
    return true;
}

bool ChooseOption(std::string_view name, int index) {
    auto* d = Find<Dropdown>(name);
    if (!d) return false;
    // With three options, indices 0 to 2 pass and 3 is refused before the dropdown is touched.
    if (index < 0 || index >= static_cast<int>(d->options().size())) {
        Debug::LogError(Str("ui::ChooseOption: \"", name, "\" has no option ", index, " (it has ",
                            d->options().size(), ")"));
        return false;
    }
    d->Hide();
    d->setValue(index);
    return true;
}

bool ChooseOption(std::string_view name, std::string_view optionText) {
    auto* d = Find<Dropdown>(name);
    if (!d) return false;
    // The match is exact and the first one wins, so a later option with the same text can be
    // chosen only by index.
    for (size_t i = 0; i < d->options().size(); ++i)
        if (d->options()[i] == optionText) return ChooseOption(name, static_cast<int>(i));
    Debug::LogError(Str("ui::ChooseOption: \"", name, "\" has no option \"", optionText, "\""));
    return false;
}

bool TypeText(std::string_view name, std::string_view utf8, bool submit) {
    auto* f = Find<InputField>(name);
    if (!f) return false;
    // Checked before activation, so a refused call leaves the field's editing state alone.
    if (!f->interactable) {
        Debug::LogError(Str("ui::TypeText: \"", name, "\" is not interactable"));
        return false;
    }
    f->ActivateInputField();
    f->Type(utf8);
    if (submit) f->Submit();
    return true;
}

bool EnterText(std::string_view name, std::string_view utf8) {
    auto* f = Find<InputField>(name);
    if (!f) return false;
    f->ActivateInputField();
    // The result is kept past Submit: the edit ends either way, and the caller still learns
    // whether setText succeeded.
    bool ok = f->setText(utf8);
    f->Submit();
    return ok;
}

bool PickColor(std::string_view name, Color color) {
    auto* p = Find<ColorPicker>(name);
    if (!p) return false;
    p->setColor(color);
    return true;
}

bool MoveJoystick(std::string_view name, float horizontal, float vertical) {
    auto* j = Find<FloatingJoystick>(name);
    if (!j) return false;
    // Presses only when code is not already holding the stick, so repeated calls move it within a
    // single hold.
    if (!system().IsCodePressed(j->gameObject()) && !system().CodePress(j->gameObject())) return false;
    j->SetInput(Vector2(horizontal, vertical));
    return true;
}

}  // namespace engine::ui
