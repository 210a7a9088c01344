#pragma once
// The minimap in the top-left corner of the riding screen: the town's picture seen from above,
// moved under a fixed marker so that the marker shows where the local bike is.
#include "content/town/TownBuilder.h"
#include "engine/core/Engine.h"

namespace content {

namespace minimapparts {
inline constexpr const char* kCanvas = "MinimapCanvas";
inline constexpr const char* kFrame = "Minimap";  // the clipping frame, carries the Minimap
inline constexpr const char* kPicture = "MinimapPicture";
inline constexpr const char* kMarker = "MinimapMarker";  // the bike's fixed spot
}  // namespace minimapparts

// Interface units per metre of the map picture.
inline constexpr float kMinimapUnitsPerMetre = 1.4f;

// Builds the minimap on its own canvas from a drawn town map; returns the frame object.
engine::GameObject* BuildMinimap(const TownMap& map);

}  // namespace content
