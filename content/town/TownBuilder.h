#pragma once
// Builds the town of a TownData into the current scene: roads, kerbs, sidewalks, buildings, the
// plaza, ramps, loose objects, spawn points ("Spawner"), the workshop spot ("Oficina"), the
// pick-up and drop-off points, and the top-down picture of the ground for the minimap.
//
// Static visuals are merged per material in square cells (TownData::batchCellSize), so the whole
// town draws in a few hundred calls at most. Walkable surfaces (roads, sidewalks, grass, ramps)
// are triangle-mesh colliders tagged "Ground"; buildings, kerbs and props use box colliders.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/town/TownData.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"

namespace content {

// The picture of the ground seen from above, north (+z) up, east (+x) right.
struct TownMap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes per pixel
    TownRect world{};           // m: pixel (0, 0) is at (world.x0, world.z1), the last at (x1, z0)

    // Pixel that covers a world point (x, z); clamped to the picture.
    void PixelAt(engine::Vector2 p, int& px, int& py) const;
    engine::Color ColorAt(engine::Vector2 p) const;
    std::shared_ptr<engine::Texture> MakeTexture() const;

    // Colours of the picture.
    static constexpr uint8_t kRoad[4] = {64, 64, 68, 255};
    static constexpr uint8_t kSidewalk[4] = {196, 192, 184, 255};
    static constexpr uint8_t kGrass[4] = {84, 140, 64, 255};
    static constexpr uint8_t kPlaza[4] = {214, 200, 170, 255};
    static constexpr uint8_t kWorkshop[4] = {240, 190, 30, 255};

    // Draws the plan at `metresPerPixel`.
    static TownMap Draw(const TownLayout& layout, float metresPerPixel);
};

struct Town {
    engine::GameObject* root = nullptr;  // "Town", parent of every object built
    TownLayout layout;
    TownMap map;
    int rendererCount = 0;  // mesh renderers of the town after merging (loose objects included)
};

struct TownBuilder {
    // m of fields round the town, up to the wall where the world ends.
    static constexpr float kFieldMargin = 150;

    // Builds the town; the map is drawn at `mapMetresPerPixel`.
    static Town Build(const TownData& data, float mapMetresPerPixel = 2);
    // Loads the data file and builds the town; nothing is built (and the fault is in the error
    // log) when the file is missing or refused.
    static std::optional<Town> BuildFromFile(const std::string& path, float mapMetresPerPixel = 2);
};

}  // namespace content
