#pragma once
// Builds the rider that sits on a bike: the "Rider" object under the bike's root with its
// skeleton (see Skeleton.h), the visible body drawn as shaped segments parented to the bones, and
// an IK rig that holds the hands on the grips, the feet on the footpegs and the chest on its
// target. The rider has no colliders or rigid bodies, so it leaves the bike's physics alone.
#include "content/BikeData.h"
#include "content/rider/RiderStyle.h"
#include "content/rider/Skeleton.h"
#include "engine/core/Engine.h"

namespace content {

// Names of the rider's objects, for code and tests that look them up.
namespace riderparts {
inline constexpr const char* kRider = "Rider";
inline constexpr const char* kBody = "Body";  // the skeleton and the visible body: hidden as one
inline constexpr const char* kRig = "Rig";
inline constexpr const char* kLeftHandIK = "LeftHandIK";
inline constexpr const char* kRightHandIK = "RightHandIK";
inline constexpr const char* kLeftFootIK = "LeftFootIK";
inline constexpr const char* kRightFootIK = "RightFootIK";
inline constexpr const char* kLeftFootIdleIK = "LeftFootIdleIK";
inline constexpr const char* kChestIK = "ChestIK";
inline constexpr const char* kChestTarget = "ChestTarget";
inline constexpr const char* kLeftHandTarget = "LeftHandTarget";    // under the bike's GripLeft
inline constexpr const char* kRightHandTarget = "RightHandTarget";  // under the bike's GripRight
inline constexpr const char* kLeftFootPeg = "LeftFootPeg";          // on the bike
inline constexpr const char* kRightFootPeg = "RightFootPeg";        // on the bike
inline constexpr const char* kLeftFootGround = "LeftFootGround";    // on the bike
inline constexpr const char* kGripLeft = "GripLeft";
inline constexpr const char* kGripRight = "GripRight";
}  // namespace riderparts

// Adds the rider to a bike built by BuildBike (it needs the bike's "Seat" and the "Handles"'
// grips). Logs an error and builds nothing when those parts are missing. Returns the rider's
// root, or nullptr.
engine::GameObject* BuildRider(engine::GameObject& bike, const BikeData& data);

// Puts the rider's visible body (segments parented to the bones) on a skeleton built by
// BuildSkeleton, in the colours of a bike style (the ragdoll wears the same body).
void DressSkeleton(const std::vector<engine::Transform*>& bones, const std::string& style);

}  // namespace content
