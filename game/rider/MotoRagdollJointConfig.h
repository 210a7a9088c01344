#pragma once
// Added at run time to every jointed body part of a ragdoll: drives the joint's rotation towards
// the local rotation of the matching bone of the animated copy (`target`), and on its first
// frame-end step asks the ragdoll's root to copy the rider's pose.
#include "engine/core/Engine.h"
#include "engine/physics/ConfigurableJoint.h"

namespace game {

class MotoRagdollJointImitation;

class MotoRagdollJointConfig : public engine::MonoBehaviour {
public:
    float torqueForce = 0;      // N·m/rad, drive spring
    float angularDamping = 0;   // N·m·s/rad, drive damper
    float maxForce = 2000;      // N·m, drive maximum
    float springForce = 0;      // N/m, linear limit spring
    float springDamping = 0;    // N·s/m, linear limit damper
    engine::Vector3 targetVel;  // rad/s
    engine::Ref<engine::Transform> target;
    engine::JointDrive drive;
    engine::SoftJointLimitSpring spring;
    engine::Ref<engine::ConfigurableJoint> joint;
    engine::Quaternion startingRotation;
    engine::Ref<MotoRagdollJointImitation> ragdollJointImitation;
    bool onAnimatorIK = false;

    void Start() override;
    void LateUpdate() override;

private:
    bool configured_ = false;
};

}  // namespace game
