/*
 * Keeps track of the pointers holding a button, passes pointer events on to listeners, and draws
 * either a round glass control or a raised face. A press stores the pointer's id, and only a
 * stored id leads to a release event. Drawing and the widget description both ask isPressed(), so
 * the look and the reported value agree.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/ui/DrawContext.h"
#include "engine/ui/Text.h"

namespace engine::ui {

Text* Button::label() const {
    return GetComponentInChildren<Text>();
}

void Button::OnPointerDown(const PointerEventData& e) {
    if (!interactable) return;
    // A repeated down for one id is stored once, so a single up clears it, but listeners hear each
    // down.
    if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end())
        pointers_.push_back(e.pointerId);
    onPointerDown.Invoke(e);
}

void Button::OnPointerUp(const PointerEventData& e) {
    // Ignores interactable on purpose of release: a button disabled while held still lets go,
    // while an up without an accepted down is dropped.
    auto it = std::find(pointers_.begin(), pointers_.end(), e.pointerId);
    if (it == pointers_.end()) return;
    pointers_.erase(it);
    onPointerUp.Invoke(e);
}

void Button::OnPointerClick(const PointerEventData& e) {
    if (interactable) onClick.Invoke();
}

void Button::Draw(DrawContext& dc) {
    Rect r = screenRect();
    bool down = isPressed();
    // This style returns early, so color, cornerRadius and selected do not affect it.
    if (style == Style::Riding) {
        float radius = Mathf::Min(r.width, r.height) * 0.5f;
        dc.FillCircle(r.center(), radius, down ? theme::kControlGlassPressed : theme::kControlGlass);
        dc.StrokeCircle(r.center(), radius, interactable ? theme::kControlRim : theme::kDisabled,
                        theme::kRimWidth);
        return;
    }
    Color face = style == Style::Secondary ? theme::kSecondary : color;
    if (!interactable) face = theme::kDisabled;
    Color shade = face * 0.72f;
    shade.a = face.a;
    float lift = dc.Px(5);
    // A darker base under the face gives the button depth; pressing sinks the face onto it.
    Rect base(r.x, r.y, r.width, r.height - lift);
    // With height 60 and lift 5, the face spans y+5 to y+60, or y to y+55 when pressed, exactly
    // covering the base.
    Rect top =
        down ? Rect(r.x, r.y, r.width, r.height - lift) : Rect(r.x, r.y + lift, r.width, r.height - lift);
    dc.FillRect(base, shade, cornerRadius);
    Color light = face + Color(0.08f, 0.08f, 0.08f, 0);
    dc.FillRect(top, down ? shade : face, cornerRadius);
    if (!down) {
        Rect gloss(top.x + dc.Px(6), top.y + top.height * 0.52f, top.width - dc.Px(12), top.height * 0.42f);
        Color g = light;
        g.a = 0.35f;
        dc.FillRect(gloss, g, cornerRadius * 0.7f);
    }
    if (selected) {
        dc.StrokeRect(Rect(r.x - dc.Px(4), r.y - dc.Px(4), r.width + dc.Px(8), r.height + dc.Px(8)),
                      theme::kText, cornerRadius + 4, 4);
        // A radio mark in the face's left end: a white disc with a dark dot.
        float radius = dc.Px(9);
        Vector2 c(top.x + dc.Px(18), top.center().y);
        dc.FillCircle(c, radius, theme::kText);
        dc.FillCircle(c, radius * 0.5f, theme::kFieldText);
    }
}

void Button::Describe(WidgetInfo& info) const {
    if (Text* t = label()) {
        info.hasText = true;
        info.text = t->text;
    }
    info.hasValue = true;
    // Pressed wins over selected: a selected button reports 1 while held, then 2 again.
    info.value = isPressed() ? 1 : (selected ? 2 : 0);
}

}  // namespace engine::ui
