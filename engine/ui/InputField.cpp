/*
 * Holds one line of UTF-8 text and edits it either from code or through an ImGui text box placed
 * over the field. Setting, typing, deleting and ImGui edits all end in Assign, which validates,
 * cuts, stores and announces the text and brings the label and placeholder up to date. Draw gives
 * ImGui a fresh copy of the text and stores back what differs afterwards. The focus flag decides
 * whether the ImGui box is given the keyboard, and clearing it through DeactivateInputField is
 * what announces the end of an edit.
 */
#include "engine/ui/InputField.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {

// True means the value was accepted, even when it was cut or equals the current text; only
// malformed UTF-8 gives false. The limit is applied before the comparison, so with limit 3 and
// text "abc", assigning "abcd" changes nothing and notifies no one.
bool InputField::Assign(std::string_view value, bool notify) {
    if (!utf8::Valid(value)) {
        Debug::LogError(Str("InputField \"", name(), "\": the text is not valid UTF-8; it was not changed"));
        return false;
    }
    if (characterLimit > 0) value = utf8::Prefix(value, static_cast<size_t>(characterLimit));
    if (value == text_) {
        // The label is still rewritten, because its component may have been attached or altered
        // since the last change.
        RefreshLabel();
        return true;
    }
    // Copies before storing, so a value that views text_ itself is read in full first. The store
    // comes before the event, so listeners that call text() see the new text.
    text_ = std::string(value);
    RefreshLabel();
    if (notify) onValueChanged.Invoke(text_);
    return true;
}

bool InputField::setText(std::string_view value) {
    return Assign(value, true);
}
bool InputField::SetTextWithoutNotify(std::string_view value) {
    return Assign(value, false);
}

std::string InputField::displayedText() const {
    return text_ + std::string(utf8::kZeroWidthSpace);
}

void InputField::RefreshLabel() {
    if (Text* t = textComponent.get()) {
        t->text = displayedText();
        t->hiddenInDraw = true;  // the field draws its own text (with the caret while editing)
    }
    if (Text* p = placeholder.get()) p->gameObject()->SetActive(text_.empty());
}

void InputField::Start() {
    RefreshLabel();
}

void InputField::ActivateInputField() {
    if (interactable) focused_ = true;
}

// The flag drops before the event, so a listener that calls this again returns at once instead of
// notifying twice.
void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

// Drops the focus without onEndEdit: disabling a field abandons the edit, though text already
// stored stays.
void InputField::OnDisable() {
    focused_ = false;
    imguiActive_ = false;
}

// Collects the accepted characters in a copy and assigns it once, so a call gives at most one
// onValueChanged however many characters it adds. With no limit, "ab\ncd" on an empty field stores
// "ab", ends the edit and returns 2; "cd" is never read.
int InputField::Type(std::string_view in) {
    if (!utf8::Valid(in)) {
        Debug::LogError(Str("InputField \"", name(), "\": typed text is not valid UTF-8; nothing was typed"));
        return 0;
    }
    focused_ = true;
    std::string next = text_;
    int taken = 0;
    bool submit = false;
    size_t count = utf8::Length(next);
    for (size_t i = 0; i < in.size();) {
        size_t n = 1;
        unsigned char c = static_cast<unsigned char>(in[i]);
        // The lead byte gives the length of the character: 0xC3 starts two bytes, 0xE2 three, 0xF0
        // four. The check above rules out stray continuation bytes and cut sequences, so i lands
        // on a lead byte each time.
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        std::string_view ch = in.substr(i, n);
        i += n;
        if (c == '\n' || c == '\r') {
            submit = true;
            break;
        }
        if (c < 0x20 || c == 0x7F) continue;
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        next += ch;
        ++count;
        ++taken;
    }
    // Must come before Submit, so that onEndEdit carries the text just typed.
    if (next != text_) Assign(next, true);
    if (submit) Submit();
    return taken;
}

void InputField::Backspace() {
    if (text_.empty()) return;
    Assign(utf8::DropLast(text_), true);
}

void InputField::Submit() {
    // Focus is forced on because DeactivateInputField ignores an unfocused field; Return thus
    // notifies even if the field was never activated.
    focused_ = true;
    DeactivateInputField();
}

void InputField::OnPointerClick(const PointerEventData& e) {
    ActivateInputField();
}

namespace {
// Keeps ImGui's own copy of the text within the limit, whatever was typed or pasted.
int LimitEdit(ImGuiInputTextCallbackData* data) {
    // UserData points at the local limit in Draw, which outlives the InputText call that runs this
    // callback.
    int limit = *static_cast<int*>(data->UserData);
    if (limit <= 0 || data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    std::string_view text(data->Buf, static_cast<size_t>(data->BufTextLen));
    // The limit counts characters while DeleteChars takes bytes. With limit 3, "abécd" is 6 bytes
    // and keeps 4, since é takes two; the last 2 are deleted.
    size_t keep = utf8::Prefix(text, static_cast<size_t>(limit)).size();
    if (keep < text.size())
        data->DeleteChars(static_cast<int>(keep), data->BufTextLen - static_cast<int>(keep));
    return 0;
}
}  // namespace

void InputField::Draw(DrawContext& dc) {
    Rect r = screenRect();
    dc.FillRect(r, interactable ? theme::kField : theme::kDisabled, theme::kCornerRadius * 0.6f);
    dc.StrokeRect(r, focused_ ? theme::kAccent : Color(0, 0, 0, 0.25f), theme::kCornerRadius * 0.6f,
                  focused_ ? 3.0f : 1.5f);
    float fontUnits = textComponent ? textComponent->fontSize : theme::kFontSize;
    float fontPx = dc.Px(fontUnits);
    ImFont* font = dc.regular;
    // Without a font, or when disabled, the text is only painted and no ImGui item is made, so
    // nothing can be edited.
    if (!font || !interactable) {
        dc.Text(Rect(r.x + dc.Px(16), r.y, r.width - dc.Px(32), r.height), text_, fontUnits,
                theme::kFieldText, TextAlign::Left, false);
        return;
    }
    // ImGui edits a copy of the text in a buffer large enough for the limit (4 bytes a character).
    size_t cap = characterLimit > 0 ? static_cast<size_t>(characterLimit) * 4 + 1 : text_.size() + 1024;
    std::string buf = text_;
    // The maximum covers text longer than a limit that was lowered after it was set.
    buf.resize(std::max(cap, text_.size() + 1), '\0');

    float oldScale = font->Scale;
    // Scale belongs to the shared font, so the old value is put back below. It is set before
    // PushFont, which works out the text size from it.
    font->Scale = fontPx / font->FontSize;
    ImGui::PushFont(font);
    // Padding centres the line vertically: a 60 px field with 30 px text gets 15 px above and
    // below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(dc.Px(16), std::max(0.0f, (r.height - fontPx) * 0.5f)));
    // The frame is made transparent in its three states because the background and rim are already
    // painted above.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text,
                          ImVec4(theme::kFieldText.r, theme::kFieldText.g, theme::kFieldText.b, 1));
    // ImGui measures y down from the top, the rectangle y up from the bottom. On a 720 px screen,
    // a field from y 100 to 160 starts at 560.
    ImGui::SetCursorScreenPos(ImVec2(r.x, dc.screenHeight - r.yMax()));
    ImGui::PushItemWidth(r.width);
    // The label "##field" is the same for all fields; the object's address keeps their ImGui ids
    // apart.
    ImGui::PushID(this);
    // While ImGui edits, it keeps its own copy of the text and writes it back every frame: text
    // set from code meanwhile (a chat field cleared by its send button) would come back. Ending
    // the edit makes ImGui take the new text; a focused field is taken up again next frame.
    const bool reload = imguiActive_ && text_ != drawnText_;
    if (reload) {
        ImGui::ClearActiveID();
        imguiActive_ = false;
    } else if (focused_ && !imguiActive_) {
        // Applies to the next item submitted, so nothing may come between this and InputText.
        ImGui::SetKeyboardFocusHere();
    }
    int limit = characterLimit;
    bool enter = ImGui::InputText("##field", buf.data(), buf.size(),
                                  ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                                  LimitEdit, &limit);
    bool active = ImGui::IsItemActive();
    bool deactivated = ImGui::IsItemDeactivated();
    ImGui::PopID();
    ImGui::PopItemWidth();
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    font->Scale = oldScale;

    // The buffer is padded with zeros, so c_str() is what stops the copy at the end of the text.
    std::string edited(buf.c_str());
    if (characterLimit > 0) edited = std::string(utf8::Prefix(edited, static_cast<size_t>(characterLimit)));
    // With EnterReturnsTrue the result of InputText reports Return, not edits, so a change is
    // found by comparing.
    if (edited != text_) Assign(edited, true);
    if (active) focused_ = true;
    imguiActive_ = active;
    drawnText_ = text_;
    // The edit ended only to take the new text: the player is still typing.
    if (!reload && (enter || (deactivated && focused_))) DeactivateInputField();
}

void InputField::Describe(WidgetInfo& info) const {
    info.hasText = true;
    info.text = text_;
    info.hasValue = true;
    info.value = focused_ ? 1 : 0;
}

}  // namespace engine::ui
