#pragma once
// The rider's skeleton: a humanoid of about 1.75 m seated on a bike, as a table of bones listed
// parents first. Every bone is a plain object named after it; the rest pose below is the seated
// pose the IK rig starts from (rider space: origin on the seat top, z forward, y up, x right).
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace content {

inline constexpr const char* kBonePrefix = "mixamorig:";

struct BoneDef {
    std::string name;        // full name, prefix included
    int parent = -1;         // index into the table; -1 hangs from the rider's root
    engine::Vector3 offset;  // m, local position under the parent
    engine::Vector3 euler;   // degrees, local rotation (z-x-y)
};

// The whole table: hips, spine, neck, head, then the left and right arms with their fingers
// (three joints each), then the left and right legs. Parents always come before their children.
const std::vector<BoneDef>& RiderBones();

// The full name of a bone from its short name: Bone("LeftHand") is "mixamorig:LeftHand".
inline std::string Bone(const std::string& shortName) {
    return kBonePrefix + shortName;
}

// Creates the bones under `parent` and returns them in table order.
std::vector<engine::Transform*> BuildSkeleton(engine::Transform* parent);

}  // namespace content
