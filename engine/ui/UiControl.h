#pragma once
// Working the interface from code, by object name, for tests and scripts. Each call acts on
// the current engine at once and returns false, with a logged error naming the object, when
// there is no shown object of that name or it has no control of the needed kind.
#include <string>
#include <string_view>

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine::ui {

// Presses and holds a control as a finger would (pointer down), until Release.
bool Press(std::string_view name);
// Lifts the press; a release over the control is a click.
bool Release(std::string_view name);
// Press and release: a click.
bool Tap(std::string_view name);

bool SetSliderValue(std::string_view name, float value);
bool ChooseOption(std::string_view name, int index);
bool ChooseOption(std::string_view name, std::string_view optionText);
// Types into a text field (as the keyboard would); with `submit`, then ends the edit.
bool TypeText(std::string_view name, std::string_view utf8, bool submit = false);
// Replaces a field's text and ends the edit.
bool EnterText(std::string_view name, std::string_view utf8);
bool PickColor(std::string_view name, Color color);
// Holds the stick (if not held) and deflects it; Release(name) lets go.
bool MoveJoystick(std::string_view name, float horizontal, float vertical);

// The shown object of that name carrying a T, or nullptr (with a logged error).
template <class T>
T* Find(std::string_view name) {
    GameObject* go = GameObject::Find(name);
    T* t = go ? go->GetComponent<T>() : nullptr;
    if (!t)
        Debug::LogError(Str("ui: no shown object \"", name, "\"", go ? " with that kind of control" : ""));
    return t;
}

}  // namespace engine::ui
