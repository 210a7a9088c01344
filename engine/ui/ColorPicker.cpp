#include "engine/ui/ColorPicker.h"

#include <imgui.h>

#include <cstdio>

#include "engine/ui/DrawContext.h"
#include "engine/ui/Theme.h"

namespace engine::ui {

void ColorPicker::Set(Color c, bool notify) {
    if (!Mathf::IsFinite(c.r) || !Mathf::IsFinite(c.g) || !Mathf::IsFinite(c.b) || !Mathf::IsFinite(c.a)) return;
    c = Color(Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b), Mathf::Clamp01(c.a));
    if (c == color_) return;
    color_ = c;
    if (notify) onColorChanged.Invoke(color_);
}

void ColorPicker::setColor(Color c) { Set(c, true); }
void ColorPicker::SetColorWithoutNotify(Color c) { Set(c, false); }
void ColorPicker::SetHSV(float h, float s, float v) {
    Color c = Color::HSVToRGB(Mathf::Repeat(h, 1.0f), Mathf::Clamp01(s), Mathf::Clamp01(v));
    c.a = color_.a;
    setColor(c);
}

void ColorPicker::Draw(DrawContext& dc) {
    Rect r = screenRect();
    dc.FillRect(r, theme::kPanel, theme::kCornerRadius);
    float pad = dc.Px(14);
    float side = Mathf::Min(r.width, r.height) - 2 * pad;
    if (side <= 0) return;
    float col[4] = {color_.r, color_.g, color_.b, color_.a};
    float ref[4] = {startingColor.r, startingColor.g, startingColor.b, startingColor.a};
    ImGui::SetCursorScreenPos(ImVec2(r.x + pad, dc.screenHeight - r.yMax() + pad));
    ImGui::PushID(this);
    ImGui::PushItemWidth(Mathf::Min(r.width - 2 * pad, side * 1.45f));
    ImGuiColorEditFlags flags = ImGuiColorEditFlags_PickerHueWheel | ImGuiColorEditFlags_NoInputs |
                                ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel;
    if (!interactable) ImGui::BeginDisabled();
    bool changed = ImGui::ColorPicker4("##picker", col, flags, ref);
    if (!interactable) ImGui::EndDisabled();
    ImGui::PopItemWidth();
    ImGui::PopID();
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
