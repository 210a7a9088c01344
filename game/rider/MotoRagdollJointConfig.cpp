/*
 * Turns one ragdoll joint into a follower of an animated bone: Start configures the joint as a
 * slerp drive with locked position, and LateUpdate feeds it the bone's rotation. Start reads
 * torqueForce, angularDamping and target, so whoever adds the component must fill them in before
 * it runs. LateUpdate stays idle until Start has reached its end.
 */
#include "game/rider/MotoRagdollJointConfig.h"

#include "game/rider/MotoRagdollJointImitation.h"

using namespace engine;

namespace game {

void MotoRagdollJointConfig::Start() {
    ragdollJointImitation = GetComponentInParent<MotoRagdollJointImitation>();
    maxForce = 2000;
    springForce = springDamping = 0;
    targetVel = Vector3::zero();
    drive = JointDrive{torqueForce, angularDamping, maxForce};
    spring = SoftJointLimitSpring{springForce, springDamping};
    joint = GetComponent<ConfigurableJoint>();
    if (!joint) {
        Debug::LogError(Str("MotoRagdollJointConfig on '", gameObject()->name, "': no configurable joint"));
        return;
    }
    if (!target) {
        Debug::LogError(Str("MotoRagdollJointConfig on '", gameObject()->name,
                            "': no bone of the animated copy to follow; the joint is left as it is"));
        return;
    }
    joint->rotationDriveMode = RotationDriveMode::Slerp;
    joint->slerpDrive = drive;
    joint->linearLimitSpring = spring;
    joint->targetAngularVelocity = targetVel;
    joint->setConfiguredInWorldSpace(false);
    joint->setSwapBodies(true);
    const auto limited = ConfigurableJointMotion::Limited;
    // Limited on all three axes is kept; any other mix, even two limited and one locked, frees all
    // three.
    if (!(joint->angularXMotion == limited && joint->angularYMotion == limited &&
          joint->angularZMotion == limited))
        joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Free;
    joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
    startingRotation = Quaternion::Inverse(target->localRotation());
    configured_ = true;
}

void MotoRagdollJointConfig::LateUpdate() {
    if (!configured_ || !joint || !target) return;
    // startingRotation is the inverse of the bone's rotation at Start, so a bone still in that
    // pose gives identity.
    joint->targetRotation = target->localRotation() * startingRotation;
    if (!onAnimatorIK) {
        if (ragdollJointImitation) ragdollJointImitation->CopyInitialPositions();
        onAnimatorIK = true;
    }
}

}  // namespace game
