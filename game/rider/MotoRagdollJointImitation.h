#pragma once
// The root of a rider's ragdoll. Before its first frame it finds the crashed bike by owner,
// places the ragdoll on that bike's rider, sets up every jointed body part (mass, launch
// velocity, projection) and gives each joint a MotoRagdollJointConfig that drives it towards the
// matching bone of the animated copy travelling inside the ragdoll. The followers call
// CopyInitialPositions once, so the ragdoll starts in the rider's pose at the moment of the crash.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/ConfigurableJoint.h"

namespace game {

class MotoController;

class MotoRagdollJointImitation : public engine::MonoBehaviour {
public:
    std::string limbTag = "TrackedLimb";
    engine::Ref<engine::GameObject> CharacterCopyPosition;    // the crashed bike's rider
    engine::Ref<engine::GameObject> CharacterCopyAnimations;  // the animated copy inside the ragdoll
    engine::Ref<MotoController> motoController;
    engine::Ref<engine::Transform> animRoot;  // "mixamorig:Hips" of the animated copy
    int32_t bodyPartMass = 1;                 // kg per jointed body part
    float jointAngularDamping = 100;          // N·m·s/rad, drive damper
    float Stiffness = 1000;                   // N·m/rad, drive spring
    float launchVelocityMultiplier = 1;
    std::vector<engine::Ref<engine::Transform>> allAnimTrans;
    std::vector<engine::Ref<engine::ConfigurableJoint>> confJoints;
    uint64_t OwnerClientId = 0;

    void Start() override;
    // Copies the rider's pose into the ragdoll and the ragdoll's pose into the animated copy.
    void CopyInitialPositions();
    // True once the rider's pose has been copied: the hidden rider's pose is not read again.
    bool initialPoseCopied() const { return poseCopied_; }

private:
    // The ragdoll's own bones (body parts), in hierarchy order, the animated copy left out.
    void CollectOwnBones(engine::Transform* t, std::vector<engine::Transform*>& out) const;
    void IgnoreCollisions();

    bool poseCopied_ = false;
    // Bones paired by name for CopyInitialPositions, valid for one frame and hierarchy.
    std::vector<std::pair<engine::Transform*, engine::Transform*>> fromRider_, toCopy_;  // (ragdoll, other)
    long pairsFrame_ = -1;
    const engine::GameObject* pairsRider_ = nullptr;
    const engine::GameObject* pairsCopy_ = nullptr;
    uint64_t pairsHierarchy_ = 0;
};

}  // namespace game
