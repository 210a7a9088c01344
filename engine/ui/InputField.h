#pragma once
// Single-line text entry (UTF-8). The label it shows (`textComponent`) reads the entered text
// followed by a zero-width space, U+200B, so code that reads the label sees one more character
// than was typed. With a window the field edits through ImGui; headless and from code, through
// Type, Backspace and Submit.
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text;

class InputField final : public Widget, public PointerHandler {
public:
    // Most characters the text may hold (0: no limit). Typing stops there, and longer text set
    // from code is cut at a character boundary.
    int characterLimit = 0;
    Ref<Text> textComponent;  // shows displayedText()
    Ref<Text> placeholder;    // shown while the text is empty
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Sets the text (cut to the limit) and notifies when it changed. Malformed UTF-8 is refused
    // with a logged error and the text stays as it was; returns false then.
    bool setText(std::string_view value);
    bool SetTextWithoutNotify(std::string_view value);
    // The entered text followed by U+200B.
    std::string displayedText() const;

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    // Ends editing; notifies onEndEdit when the field was being edited.
    void DeactivateInputField();

    // Typing: appends `utf8` as far as the limit allows, character by character; a line break
    // ends the edit (as Return does) and other control characters are dropped. Refuses
    // malformed UTF-8 with a logged error. Returns the number of characters taken.
    int Type(std::string_view utf8);
    void Backspace();
    // Return: ends the edit and notifies onEndEdit with the text.
    void Submit();

    const char* kind() const override { return "InputField"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;
    void OnPointerClick(const PointerEventData& e) override;
    bool acceptsPointer() const override { return interactable; }

protected:
    void Start() override;
    void OnDisable() override;

private:
    bool Assign(std::string_view value, bool notify);
    void RefreshLabel();
    std::string text_;
    bool focused_ = false;
    bool imguiActive_ = false;
    std::string drawnText_;  // the text as the last Draw left it (ImGui's copy while it edits)
};

}  // namespace engine::ui
