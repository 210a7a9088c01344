#pragma once
// Visual-only copies of the bikes, for showrooms: the meshes and materials of a built bike with
// none of its bodies, joints, controllers or networking.
#include <functional>

#include "content/BikeData.h"
#include "engine/core/Engine.h"

namespace content {

// A new object under `parent` that looks like the bike of `data` and does nothing else.
// `dress`, when given, changes the built bike before it is copied (other pieces, other colours).
engine::GameObject* BuildBikeDisplay(const BikeData& data, engine::Transform* parent = nullptr,
                                     const std::function<void(engine::GameObject& bike)>& dress = {});

}  // namespace content
