/*
 * Stretches a picture over the widget's screen rectangle and describes it by name and pixel size;
 * with no texture it draws and describes nothing.
 */
#include "game/workshop/PieceImage.h"

using namespace engine;

namespace game {

void PieceImage::Draw(ui::DrawContext& dc) {
    if (dc.list && texture) dc.TextureRect(screenRect(), texture->glTexture(), tint, true);
}

void PieceImage::Describe(ui::WidgetInfo& info) const {
    if (!texture) return;
    info.hasText = true;
    info.text = texture->name;
    info.vector = {static_cast<double>(texture->width()), static_cast<double>(texture->height())};
}

}  // namespace game
