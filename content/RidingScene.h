#pragma once
// Pieces every riding scene shares: sun, sky and fog, the chase camera, the riding controls and the
// networked game that gives the local player the bike stored under "IdBike".
#include <memory>

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"

namespace engine {
class Material;
}

namespace content {

// A plain lit surface material.
std::shared_ptr<engine::Material> Surface(const char* name, engine::Color color, float glossiness = 0.1f);

void BuildSunAndSky();
// The main camera with the chase rig: it follows the local bike, turns with a drag on the open
// screen and watches the rider's ragdoll after a crash.
void BuildChaseCamera();
// The riding controls with the camera switch button and a host on the loopback address (any free port, so several runs can go
// side by side) whose player object is the chosen bike.
void BuildLocalRide();
// The scene's edge: a local bike that leaves `box` (m, world) is put back where it first appeared,
// with a notice on the screen.
void AddWorldBounds(const engine::Bounds& box);

}  // namespace content
