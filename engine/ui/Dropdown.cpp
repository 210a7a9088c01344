/*
 * Holds a list of option texts, the index of the selected one and whether the list is open.
 * Changes to the options or the index refresh the caption label, and Set alone raises the change
 * event. Draw paints the closed control, while DrawOverlay paints the open list in a later pass.
 * OptionRect is the single source of the list's layout, used for both painting and hit testing, so
 * the two cannot drift apart.
 */
#include "engine/ui/Dropdown.h"

#include "engine/ui/DrawContext.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

namespace engine::ui {

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    options_.insert(options_.end(), texts.begin(), texts.end());
    // Needed when the list was empty: index 0 now has a text to show.
    RefreshShownValue();
}

void Dropdown::AddOption(const std::string& text) {
    AddOptions({text});
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    expanded_ = false;
    RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
    // With no options the upper clamp limit below would be -1.
    if (options_.empty()) return;
    int c = Mathf::Clamp(v, 0, static_cast<int>(options_.size()) - 1);
    if (c == value_) return;
    value_ = c;
    // The index and caption are both up to date before listeners run. With three options,
    // setValue(7) stores 2 and reports 2.
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::setValue(int v) {
    Set(v, true);
}
void Dropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

std::string Dropdown::selectedText() const {
    // An empty list keeps value_ at 0, which is then out of range.
    if (value_ < 0 || value_ >= static_cast<int>(options_.size())) return {};
    return options_[value_];
}

void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.get()) t->text = selectedText();
}

void Dropdown::Show() {
    if (interactable && !options_.empty()) expanded_ = true;
}
void Dropdown::Hide() {
    expanded_ = false;
}

// A click only toggles the list; the selection is not touched here.
void Dropdown::OnPointerClick(const PointerEventData& e) {
    if (!interactable) return;
    if (expanded_)
        Hide();
    else
        Show();
}

Rect Dropdown::OptionRect(int i) const {
    Rect r = screenRect();
    // The list opens below the dropdown, or above it when it would leave the screen.
    float h = r.height;
    float below = r.y - h * (i + 1);
    // The side is chosen from the whole list, not from option i, so all rows land on the same
    // side. With height 50 and four options, a dropdown at y 300 puts row 0 at 250 and the list
    // bottom at 100; at y 100 the bottom would be -100, so row 0 goes to 150 and the rest stack
    // upward.
    float listBottom = r.y - h * static_cast<float>(options_.size());
    if (listBottom < 0) return {r.x, r.yMax() + h * i, r.width, h};
    return {r.x, below, r.width, h};
}

int Dropdown::OptionAt(Vector2 px) const {
    if (!expanded_) return -1;
    for (int i = 0; i < static_cast<int>(options_.size()); ++i)
        if (OptionRect(i).Contains(px)) return i;
    return -1;
}

void Dropdown::Draw(DrawContext& dc) {
    Rect r = screenRect();
    Color face = interactable ? theme::kPanel : theme::kDisabled;
    face.a = 1;
    dc.FillRect(r, face, theme::kCornerRadius * 0.6f);
    dc.StrokeRect(r, expanded_ ? theme::kAccent : theme::kPanelBorder, theme::kCornerRadius * 0.6f, 2.5f);
    // The arrow on the right.
    float s = Mathf::Min(r.height * 0.18f, dc.Px(12));
    // The arrow sits in a square as wide as the control is high, which the text below leaves free.
    Vector2 c(r.xMax() - r.height * 0.5f, r.center().y);
    if (expanded_)
        dc.Triangle(c + Vector2(-s, -s * 0.5f), c + Vector2(s, -s * 0.5f), c + Vector2(0, s * 0.6f),
                    theme::kAccent);
    else
        dc.Triangle(c + Vector2(-s, s * 0.5f), c + Vector2(0, -s * 0.6f), c + Vector2(s, s * 0.5f),
                    theme::kAccent);
    // A caption label shows the text itself, so drawing it here too would double it.
    if (!captionText) {
        dc.Text(Rect(r.x + dc.Px(18), r.y, r.width - r.height - dc.Px(18), r.height), selectedText(),
                theme::kFontSize, theme::kText, TextAlign::Left, false);
    }
}

void Dropdown::DrawOverlay(DrawContext& dc) {
    if (!expanded_ || options_.empty()) return;
    float fontUnits = captionText ? captionText->fontSize : theme::kFontSize;
    Rect first = OptionRect(0), last = OptionRect(static_cast<int>(options_.size()) - 1);
    // Row 0 is the highest row when the list opens below and the lowest when it opens above; min
    // and max cover both.
    float y0 = Mathf::Min(first.y, last.y), y1 = Mathf::Max(first.yMax(), last.yMax());
    Rect list(first.x, y0, first.width, y1 - y0);
    float o = dc.Px(6);
    dc.FillRect(Rect(list.x + o, list.y - o, list.width, list.height), Color(0, 0, 0, 0.35f), 12);
    Color bg = theme::kPanel;
    bg.a = 1;
    dc.FillRect(list, bg, 12);
    for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
        Rect r = OptionRect(i);
        bool selected = i == value_;
        if (selected)
            dc.FillRect(Rect(r.x + dc.Px(4), r.y + dc.Px(3), r.width - dc.Px(8), r.height - dc.Px(6)),
                        theme::kAccent, 10);
        dc.Text(Rect(r.x + dc.Px(18), r.y, r.width - dc.Px(36), r.height), options_[i], fontUnits,
                theme::kText, TextAlign::Left, selected);
    }
    // Drawn last so that the row highlights do not cover the border.
    dc.StrokeRect(list, theme::kAccent, 12, 2.5f);
}

void Dropdown::Describe(WidgetInfo& info) const {
    info.hasText = true;
    info.text = selectedText();
    info.hasValue = true;
    info.value = value_;
    info.options = options_;
}

}  // namespace engine::ui
