#pragma once
// A picture made by the game (a piece's thumbnail), stretched over the widget's rectangle.
#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Widget.h"

namespace game {

class PieceImage final : public engine::ui::Widget {
public:
    std::shared_ptr<engine::Texture> texture;
    engine::Color tint = engine::Color::white();

    const char* kind() const override { return "RawImage"; }
    void Draw(engine::ui::DrawContext& dc) override;
    void Describe(engine::ui::WidgetInfo& info) const override;
};

}  // namespace game
