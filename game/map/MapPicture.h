#pragma once
// Interface pieces of the minimap: a picture made by the game (a texture kept in memory, drawn
// stretched over the widget's rectangle) and a frame whose children show only inside it.
#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Widget.h"

namespace game {

class MapPicture final : public engine::ui::Widget {
public:
    std::shared_ptr<engine::Texture> texture;
    engine::Color tint = engine::Color::white();

    const char* kind() const override { return "RawImage"; }
    void Draw(engine::ui::DrawContext& dc) override;
    void Describe(engine::ui::WidgetInfo& info) const override;
};

class MapFrame final : public engine::ui::Widget {
public:
    const char* kind() const override { return "Mask"; }
    bool clipsChildren() const override { return true; }
};

}  // namespace game
