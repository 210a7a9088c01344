#pragma once
// Picks a colour. `color` is the current colour; `startingColor` is the colour the picker was
// opened with, shown beside it for comparison. With a window it is ImGui's hue wheel.
#include "engine/core/Event.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class ColorPicker final : public Widget {
public:
    Color startingColor = Color::white();
    Event<Color> onColorChanged;

    Color color() const { return color_; }
    // Sets the current colour (components clamped to 0..1) and notifies when it changed.
    void setColor(Color c);
    void SetColorWithoutNotify(Color c);
    // Sets the colour from hue, saturation and value, each 0..1.
    void SetHSV(float h, float s, float v);

    const char* kind() const override { return "ColorPicker"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;

private:
    void Set(Color c, bool notify);
    Color color_ = Color::white();
};

}  // namespace engine::ui
