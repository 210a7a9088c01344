/*
 * Draws a texture held in memory into the ImGui draw list, tinted and stretched over the widget's
 * rectangle, and reports its name and size for inspection; without a texture both do nothing.
 */
#include "game/map/MapPicture.h"

#include <imgui.h>

#include <cstdint>

using namespace engine;

namespace game {

void MapPicture::Draw(ui::DrawContext& dc) {
    if (!dc.list || !texture) return;
    unsigned gl = texture->glTexture();
    if (!gl) return;
    // The rectangle counts y upwards and ImGui downwards, so the top edge is screenHeight minus
    // yMax.
    ui::Rect r = screenRect();
    // Clamping first keeps a channel within one byte of the packed colour; 0.5 becomes 128.
    auto b = [](float v) { return static_cast<int>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    // The texture's first GL row is the picture's bottom row: v = 1 is the top.
    dc.list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl)),
                      ImVec2(r.x, dc.screenHeight - r.yMax()), ImVec2(r.xMax(), dc.screenHeight - r.y),
                      ImVec2(0, 1), ImVec2(1, 0), IM_COL32(b(tint.r), b(tint.g), b(tint.b), b(tint.a)));
}

void MapPicture::Describe(ui::WidgetInfo& info) const {
    if (!texture) return;
    info.hasText = true;
    info.text = texture->name;
    info.vector = {static_cast<double>(texture->width()), static_cast<double>(texture->height())};
}

}  // namespace game
