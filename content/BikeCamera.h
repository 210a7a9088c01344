#pragma once
// The camera mounted on each bike (the rider's view) with its switch, and the screen button that
// switches the local player between the chase camera and it.
#include "engine/core/Engine.h"

namespace content {

namespace bikecamera {
inline constexpr const char* kMount = "CameraMount";    // carries the switch, at the rider's eyes
inline constexpr const char* kCamera = "BikeCamera";    // the camera, hidden until switched to
inline constexpr const char* kButton = "TrocarCamera";  // the screen button
}  // namespace bikecamera

// Adds the bike camera and its switch under a bike's root (after the rider is built, whose head
// places the camera).
void AddBikeCamera(engine::GameObject& root);

// The camera switch button on the riding screen's canvas.
engine::GameObject* BuildCameraButton(engine::Transform* canvas);

}  // namespace content
