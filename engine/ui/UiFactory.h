#pragma once
// Builds ready-to-use widget objects with the game's look, for scene builders and templates.
// Each returns the widget; place it with rectTransform()->Place or Stretch.
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchDragArea.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine::ui {

// A canvas object (with a RectTransform covering the screen).
Canvas* CreateCanvas(const std::string& name = "Canvas", Transform* parent = nullptr);
// An empty rectangle over the canvas's safe area (see RectTransform::fitsSafeArea): the parent
// of a screen's controls.
Transform* CreateSafeArea(Canvas* canvas, const std::string& name = "SafeArea");
// A rounded dark panel with an orange rim.
Image* CreatePanel(Transform* parent, const std::string& name);
Image* CreateImage(Transform* parent, const std::string& name, Color color);
Text* CreateText(Transform* parent, const std::string& name, const std::string& text,
                 float fontSize = theme::kFontSize);
// A button with a centred bold label child named "<name>Label" (none when `label` is empty).
Button* CreateButton(Transform* parent, const std::string& name, const std::string& label,
                     Button::Style style = Button::Style::Menu);
// A text field with its label ("<name>Text") and placeholder ("<name>Placeholder") children.
InputField* CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder = "");
Slider* CreateSlider(Transform* parent, const std::string& name, float min, float max, float value);
// A dropdown with its caption label child ("<name>Label").
Dropdown* CreateDropdown(Transform* parent, const std::string& name, const std::vector<std::string>& options);
// A scroll list whose `content` child ("<name>Content") stacks rows with a VerticalLayoutGroup.
ScrollRect* CreateScrollList(Transform* parent, const std::string& name);
ColorPicker* CreateColorPicker(Transform* parent, const std::string& name);
FloatingJoystick* CreateJoystick(Transform* parent, const std::string& name);
TouchDragArea* CreateDragArea(Transform* parent, const std::string& name);

}  // namespace engine::ui
