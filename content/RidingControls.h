#pragma once
// The on-screen riding controls: throttle, brake, left, right, wheelie and nose-wheelie buttons
// and the floating joystick, each button with its keyboard mirror.
#include "engine/core/Engine.h"

namespace content {

// Builds the riding controls on a new canvas and returns the canvas object.
engine::GameObject* BuildRidingControls();

}  // namespace content
