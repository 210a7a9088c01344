#pragma once
// The on-screen riding controls: throttle, brake, left, right, wheelie and nose-wheelie buttons
// and the floating joystick, each button with its keyboard mirror; the trick, signal and camera
// buttons; the speed, gear and money readout.
#include "engine/core/Engine.h"

namespace content {

// The empty rectangle kept for a wheelie meter, above the speed box; a widget placed in it
// covers no control.
inline constexpr const char* kWheelieMeterSlot = "HudMedidorGrau";

// Builds the riding controls on a new canvas and returns the canvas object.
engine::GameObject* BuildRidingControls();

}  // namespace content
