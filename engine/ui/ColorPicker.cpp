/*
 * Keeps one colour and lets the user change it on a hue wheel. The public setters end in Set,
 * which filters, clamps and stores the value and decides whether listeners hear of it. Draw hands
 * ImGui a copy of the colour and sends an edit back through setColor, so user edits notify just as
 * calls from code do.
 */
#include "engine/ui/ColorPicker.h"

#include <imgui.h>

#include <cstdio>

#include "engine/ui/DrawContext.h"
#include "engine/ui/Theme.h"

namespace engine::ui {

void ColorPicker::Set(Color c, bool notify) {
    // One NaN or infinite component rejects the whole colour, and the old one stays.
    if (!Mathf::IsFinite(c.r) || !Mathf::IsFinite(c.g) || !Mathf::IsFinite(c.b) || !Mathf::IsFinite(c.a))
        return;
    c = Color(Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b), Mathf::Clamp01(c.a));
    if (c == color_) return;
    // Stored before the event, so a listener that reads color() sees the new value. The equality
    // test above also ends the loop when a listener sets the same colour again.
    color_ = c;
    if (notify) onColorChanged.Invoke(color_);
}

void ColorPicker::setColor(Color c) {
    Set(c, true);
}
void ColorPicker::SetColorWithoutNotify(Color c) {
    Set(c, false);
}
void ColorPicker::SetHSV(float h, float s, float v) {
    // Hue wraps while the others clamp: 1.25 becomes 0.25.
    Color c = Color::HSVToRGB(Mathf::Repeat(h, 1.0f), Mathf::Clamp01(s), Mathf::Clamp01(v));
    c.a = color_.a;
    setColor(c);
}

void ColorPicker::Draw(DrawContext& dc) {
    // The hue wheel fills the rectangle above two swatches: the starting colour on the left and
    // the current one on the right.
    Rect r = screenRect();
    float pad = dc.Px(10);
    float swatchH = dc.Px(40);
    // The height loses three pads: below the swatches, between them and the wheel, and above the
    // wheel. At scale 1 a 300 by 400 rectangle gives min(280, 330) = 280.
    float side = Mathf::Min(r.width - 2 * pad, r.height - 3 * pad - swatchH);
    if (side <= 0) return;
    float half = (r.width - 3 * pad) * 0.5f;
    Rect before(r.x + pad, r.y + pad, half, swatchH);
    Rect now(r.x + 2 * pad + half, r.y + pad, half, swatchH);
    dc.FillRect(before, Color(startingColor.r, startingColor.g, startingColor.b, 1), 10);
    dc.FillRect(now, Color(color_.r, color_.g, color_.b, 1), 10);
    dc.StrokeRect(now, Color::white(), 10, 2.5f);

    float col[4] = {color_.r, color_.g, color_.b, color_.a};
    ImGui::SetCursorScreenPos(ImVec2(r.x + (r.width - side) * 0.5f, dc.screenHeight - r.yMax() + pad));
    // Keeps several pickers apart, since they share the label "##picker".
    ImGui::PushID(this);
    // ImGui keeps room for a hue bar beside the picking area even with the wheel; add it back so
    // the wheel itself is `side` across.
    ImGui::PushItemWidth(side + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x);
    ImGuiColorEditFlags flags = ImGuiColorEditFlags_PickerHueWheel | ImGuiColorEditFlags_NoInputs |
                                ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel |
                                ImGuiColorEditFlags_NoSidePreview;
    if (!interactable) ImGui::BeginDisabled();
    bool changed = ImGui::ColorPicker4("##picker", col, flags);
    if (!interactable) ImGui::EndDisabled();
    ImGui::PopItemWidth();
    ImGui::PopID();
    // The wheel edits no alpha, so the stored alpha is kept.
    if (changed && interactable) setColor(Color(col[0], col[1], col[2], color_.a));
}

void ColorPicker::Describe(WidgetInfo& info) const {
    info.vector = {color_.r, color_.g, color_.b, color_.a};
    info.hasText = true;
    char hex[16];
    auto b = [](float v) { return static_cast<int>(Mathf::Round(Mathf::Clamp01(v) * 255)); };
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", b(color_.r), b(color_.g), b(color_.b));
    info.text = hex;
}

}  // namespace engine::ui
