#pragma once
// A choice among options given by text. `value` is the position of the selected option; the
// caption label shows its text. Tapping the closed dropdown opens the list over everything; a
// tap on an option chooses it, a tap elsewhere closes the list.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text;

class Dropdown final : public Widget, public PointerHandler {
public:
    Ref<Text> captionText;  // shows the selected option's text
    Event<int> onValueChanged;

    const std::vector<std::string>& options() const { return options_; }
    void AddOptions(const std::vector<std::string>& texts);
    void AddOption(const std::string& text);
    // Removes every option; the selection returns to position 0 without a notification.
    void ClearOptions();

    int value() const { return value_; }
    // Selects position v (clamped to the options) and notifies when it changed. With no
    // options nothing changes.
    void setValue(int v);
    void SetValueWithoutNotify(int v);
    // The selected option's text, or "" with no options.
    std::string selectedText() const;
    void RefreshShownValue();

    bool isExpanded() const { return expanded_; }
    void Show();
    void Hide();
    // The option under a screen point of the open list, or −1.
    int OptionAt(Vector2 px) const;
    // The screen rectangle of option i of the open list.
    Rect OptionRect(int i) const;

    const char* kind() const override { return "Dropdown"; }
    void Draw(DrawContext& dc) override;
    void DrawOverlay(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;
    void OnPointerClick(const PointerEventData& e) override;
    bool acceptsPointer() const override { return interactable; }

protected:
    void OnDisable() override { expanded_ = false; }

private:
    void Set(int v, bool notify);
    std::vector<std::string> options_;
    int value_ = 0;
    bool expanded_ = false;
};

}  // namespace engine::ui
