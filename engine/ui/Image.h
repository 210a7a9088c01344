#pragma once
// A coloured, optionally rounded rectangle or a named picture, optionally filled in part
// (progress bars, radial gauges).
#include <string>

#include "engine/ui/DrawContext.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Image final : public Widget {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    Color color = Color::white();
    std::string sprite;  // a name given to SpriteRegistry; empty draws the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;                   // 0..1 of the picture shown when Filled
    float cornerRadius = 0;                 // units
    Color gradientBottom = Color::clear();  // when set, a plain image fades from `color` at the top to this
    Color outline = Color::clear();         // rim colour; clear draws none
    float outlineWidth = 0;                 // units
    // Whether a touch on the image stops at it (panels block the controls beneath them).
    bool raycastTarget = true;

    const char* kind() const override { return "Image"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;
};

}  // namespace engine::ui
