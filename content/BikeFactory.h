#pragma once
// Builds bike objects from their data: the body with its box collider, front fork and rear
// swingarm bodies on joints, the physics wheels, the handlebar assembly, visible wheels with
// spinning rims, the lamps, and meshes made from primitives that read as that kind of bike.
#include <vector>

#include "content/BikeData.h"
#include "engine/core/Engine.h"

namespace content {

// Names of the parts inside a bike, for code and tests that look them up.
namespace bikeparts {
inline constexpr const char* kHandles = "Handles";
inline constexpr const char* kHandlebar = "Handlebar";  // on the handles
inline constexpr const char* kDash = "Dash";            // on the handles, facing the rider
inline constexpr const char* kFrontSuspension = "FrontSuspension";
inline constexpr const char* kRearSuspension = "RearSuspension";
inline constexpr const char* kFrontPhysicsWheel = "FrontPhysicsWheel";
inline constexpr const char* kRearPhysicsWheel = "RearPhysicsWheel";
inline constexpr const char* kFrontWheel = "FrontWheel";
inline constexpr const char* kRearWheel = "RearWheel";
inline constexpr const char* kPedals = "Pedals";
inline constexpr const char* kSpring = "RearSpring";
inline constexpr const char* kSeat = "Seat";
}  // namespace bikeparts

// The recipe of one bike. The template's root carries the controller, the suspension, the
// touch-control component and the networking components.
engine::Template BikeTemplate(const BikeData& data);

// Adds the parts and components of a bike under an existing root (what the template runs).
void BuildBike(engine::GameObject& root, const BikeData& data);

}  // namespace content
