#pragma once
// The wheelie meter's widgets on the riding screen, top centre.
#include "engine/core/Engine.h"

namespace content {

// Builds the meter under `root` (the riding controls' canvas) with its component.
void BuildWheelieMeter(engine::Transform* root);

}  // namespace content
