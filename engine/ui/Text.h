#pragma once
// A text label.
#include <string>

#include "engine/ui/DrawContext.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text final : public Widget {
public:
    std::string text;                   // UTF-8
    float fontSize = theme::kFontSize;  // units
    Color color = theme::kText;
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    bool wrap = false;   // break lines at the rectangle's width
    bool shadow = true;  // a soft drop shadow for legibility over the scene

    const char* kind() const override { return "Text"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;
};

}  // namespace engine::ui
