#pragma once
// The rider's ragdoll: the rider's bones (same names, same rest pose), fourteen of them body
// parts with rigid bodies, capsule colliders and configurable joints with angular limits (hips,
// back, head and the links of the limbs; hips unjointed), every other bone riding on the nearest
// body part above it; a RagdollRest that puts it to sleep once it lies still; and,
// inside it, an unphysical animated copy of the skeleton whose bones are tagged "TrackedLimb",
// which the joints follow. Body parts are on the ignore-raycast layer so the bike's ground rays
// pass through them.
#include "content/BikeData.h"
#include "engine/core/Engine.h"

namespace content {

namespace ragdollparts {
inline constexpr const char* kBody = "RagdollBody";       // holds the body parts' hips
inline constexpr const char* kAnimated = "AnimatedCopy";  // the tracked copy
inline constexpr const char* kTrackedTag = "TrackedLimb";
}  // namespace ragdollparts

// `seatHeight` (m): the rider's height above the bike's origin, so that the ragdoll, placed at
// the bike's height, starts with its hips where the rider's are.
engine::Template RagdollTemplate(const BikeData& data, float seatHeight);
// Whether the ragdoll gives the bone of this name a rigid body and a joint (the other bones ride
// on the nearest body part above them).
bool IsRagdollBodyPart(const std::string& boneName);

}  // namespace content
