#pragma once
// The tricks of a bike, by bike style: their pose targets, thresholds and modes, built as trick
// objects under the bike with the selection component that switches between them.
#include <string>
#include <vector>

#include "content/BikeData.h"
#include "engine/core/Engine.h"

namespace content {

// Names of the trick objects (not the selection controls', which are "Trick0", "Trick1", ...).
namespace trickparts {
inline constexpr const char* kTricks = "Tricks";  // carries the selection
inline constexpr const char* kOneHand = "TrickOneHand";
inline constexpr const char* kFootDrag = "TrickFootDrag";
inline constexpr const char* kLegsOut = "TrickLegsOut";
}  // namespace trickparts

// How many tricks every bike has, in selection order; the riding screen shows one control each.
inline constexpr int kTrickCount = 3;

// Adds the tricks to a bike whose rider BuildRider has built (it needs the rider's rig targets,
// constraints and hands). Logs an error and adds nothing when the rider is missing.
void AddTricks(engine::GameObject& bike, const BikeData& data);

}  // namespace content
