/*
 * Sets up the fork and swingarm joints once at start, then mirrors their motion over the network.
 * The owner's tick handler measures how far both parts have moved from the rest poses recorded in
 * Start and writes that to two network variables; Update on the other peers adds those values back
 * onto their own rest poses. With `enable` off the two joint axes are locked, but publishing and
 * posing still run.
 */
#include "game/bike/MotoSuspensionManager.h"

#include "engine/physics/ConfigurableJoint.h"
#include "game/bike/MotoController.h"
#include "net/NetworkManager.h"

using namespace engine;

namespace game {

// The largest drive force a joint takes: no limit in practice.
constexpr float kUnlimitedForce = 3.402823e38f;

void MotoSuspensionManager::Start() {
    if (net::NetworkManager* nm = net::NetworkManager::Singleton()) {
        // The listener captures `this`, so OnDestroy has to remove it. Without a network manager
        // nothing is subscribed and no values are published.
        tickSubscription_ = nm->tickSystem().Tick.AddListener([this] { Tick(); });
        subscribed_ = true;
    }
    motoController = GetComponent<MotoController>();
    ConfigurableJoint* fork = fSuspension ? fSuspension->GetComponent<ConfigurableJoint>() : nullptr;
    ConfigurableJoint* arm = rSuspension ? rSuspension->GetComponent<ConfigurableJoint>() : nullptr;
    if (enable) {
        if (fork) {
            fork->yMotion = ConfigurableJointMotion::Limited;
            fork->linearLimit = SoftJointLimit{0.01f, 0.0f, 0.0f};
            fork->linearLimitSpring = SoftJointLimitSpring{10000.0f, 500.0f};
            fork->yDrive = JointDrive{frontSpring, frontDamper, kUnlimitedForce};
        }
        if (arm) {
            arm->angularXMotion = ConfigurableJointMotion::Free;
            arm->angularXDrive = JointDrive{rearSpring, rearDamper, kUnlimitedForce};
        }
    } else {
        if (fork) {
            fork->yMotion = ConfigurableJointMotion::Locked;
        }
        if (arm) {
            arm->angularXMotion = ConfigurableJointMotion::Locked;
        }
    }
    // These rest poses are the zero point for both the measuring in Tick and the posing in Update.
    if (spring) initialSpringScale_ = spring->transform()->localScale();
    if (fSuspension) fSuspensionInitialPos_ = fSuspension->transform()->localPosition();
    if (rSuspension) rSuspensionAngleInitialRot_ = rSuspension->transform()->localRotation();
}

void MotoSuspensionManager::OnDestroy() {
    if (!subscribed_) return;
    if (net::NetworkManager* nm = net::NetworkManager::Singleton()) nm->tickSystem().Tick.RemoveListener(tickSubscription_);
    subscribed_ = false;
}

void MotoSuspensionManager::Tick() {
    // Peers subscribe whether or not they own the bike; ownership is tested on each tick, so only
    // the current owner writes.
    if (!IsOwner()) return;
    if (fSuspension)
        fSuspensionElevation.setValue((fSuspension->transform()->localPosition() - fSuspensionInitialPos_).magnitude());
    if (rSuspension) {
        // A quaternion and its negative are the same rotation, hence the absolute value; the cap
        // at 1 stops rounding from making acos return NaN. A dot of 0.9962 gives 2 × 5 = 10
        // degrees, while swings under about 0.16 degrees publish as 0.
        float d = Mathf::Min(Mathf::Abs(Quaternion::Dot(rSuspensionAngleInitialRot_, rSuspension->transform()->localRotation())),
                             1.0f);
        rSuspensionAngle.setValue(d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg);
    }
}

void MotoSuspensionManager::Update() {
    if (enable) {
        if (frontSuspensionMesh && motoController && motoController->motoGeometry.handles)
            frontSuspensionMesh->transform()->setRotation(motoController->motoGeometry.handles->transform()->rotation());
        if (spring && rSuspension) {
            float pitch = rSuspension->transform()->eulerAngles().x;
            // Up to 1 is subtracted from the y scale: at 10 degrees a scale of 1 becomes 0.5.
            if (pitch > 0.0f && pitch < 20.0f)
                spring->transform()->setLocalScale(Vector3(initialSpringScale_.x,
                                                           initialSpringScale_.y - Mathf::Clamp01(pitch / 20.0f),
                                                           initialSpringScale_.z));
        }
    }
    // The owner stops here because its joints move these parts, and posing them would disturb what
    // Tick measures.
    if (IsOwner()) return;
    if (rSuspension)
        rSuspension->transform()->setLocalRotation(rSuspensionAngleInitialRot_ *
                                                   Quaternion::AngleAxis(rSuspensionAngle.value(), Vector3::right()));
    if (fSuspension)
        fSuspension->transform()->setLocalPosition(fSuspensionInitialPos_ +
                                                   fSuspensionDirection * fSuspensionElevation.value());
}

}  // namespace game
