#pragma once
// Draws a piece's thumbnail from its own mesh: a three-quarter view from the front right and
// above, flat-shaded in its material colours, fitted to a square picture with a clear background.
// Drawn on the processor (no GL needed), so headless runs and tests have the same pictures.
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace game {

// `colours[i]` paints sub-mesh i (grey where missing). Null for an empty mesh.
std::shared_ptr<engine::Texture> RenderPieceThumbnail(const engine::Mesh& mesh,
                                                      const std::vector<engine::Color>& colours, int sizePx);

}  // namespace game
