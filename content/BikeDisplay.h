#pragma once
// Visual-only copies of the bikes, for showrooms: the meshes and materials of a built bike with
// none of its bodies, joints, controllers or networking.
#include "content/BikeData.h"
#include "engine/core/Engine.h"

namespace content {

// A new object under `parent` that looks like the bike of `data` and does nothing else.
engine::GameObject* BuildBikeDisplay(const BikeData& data, engine::Transform* parent = nullptr);

}  // namespace content
