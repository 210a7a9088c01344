#pragma once
// A six-axis joint between this object's Rigidbody and `connectedBody` (none: the world), on
// Bullet's btGeneric6DofSpring2Constraint.
//
// The joint frame: x along `axis`, y along `secondaryAxis` (made perpendicular), z = x × y, at
// `anchor`, all in this object's local space (or world space with configuredInWorldSpace). The
// frame on the connected side is taken when the joint is set up (the pose at that moment is the
// rest pose), and again whenever the anchor, axes or connected body are reassigned: that rebuild
// keeps the connected anchor and takes the current relative rotation as the new rest, so a
// component may turn a jointed body and reassign the axis every step (steering).
//
// Measured quantities follow the common engine: the joint's position and rotation are those of
// the connected body's frame relative to this body's frame (with swapBodies, the other way
// round); drives push them towards targetPosition / targetRotation, limits bound them.
// Stops (locked axes, hard limits) are solved by Bullet with stop ERP 0.8 on all six axes.
// Drives and soft limits (limits whose spring is non-zero) are implicit springs applied as
// impulses before the solver, stable for any stiffness and respecting maximumForce.
// Simplifications: several limited linear axes are limited each on its own (a box, not a sphere);
// contactDistance is not used; projection acts on locked linear axes and on rotation only when all
// three angular axes are locked.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"

class btGeneric6DofSpring2Constraint;
class btTypedConstraint;

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace detail {
class PhysicsImpl;
}

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class RotationDriveMode { XYAndZ, Slerp };
enum class JointProjectionMode { None, PositionAndRotation };

struct SoftJointLimit {
    float limit = 0;            // m for linear limits, degrees for angular ones
    float bounciness = 0;       // 0..1, of a hard limit
    float contactDistance = 0;  // m or degrees (not used)
    bool operator==(const SoftJointLimit&) const = default;
};
struct SoftJointLimitSpring {
    float spring = 0;  // N/m (N·m/rad); > 0 makes the limit soft: this spring acts beyond it
    float damper = 0;  // N·s/m (N·m·s/rad), beyond the limit
    bool operator==(const SoftJointLimitSpring&) const = default;
};
struct JointDrive {
    float positionSpring = 0;   // N/m or N·m/rad
    float positionDamper = 0;   // N·s/m or N·m·s/rad
    float maximumForce = 3.402823e38f;  // N or N·m
    bool operator==(const JointDrive&) const = default;
};

class ConfigurableJoint final : public Component {
public:
    ConfigurableJoint();
    ~ConfigurableJoint() override;

    // --- Frame (reassigning rebuilds the joint frame) ----------------------------------------
    Rigidbody* connectedBody() const;
    void setConnectedBody(Rigidbody* body);
    Vector3 anchor() const { return anchor_; }          // m, local to this object
    void setAnchor(Vector3 a);
    Vector3 connectedAnchor() const { return connectedAnchor_; }  // m, local to the connected body (world without one)
    void setConnectedAnchor(Vector3 a);
    bool autoConfigureConnectedAnchor() const { return autoConnectedAnchor_; }
    void setAutoConfigureConnectedAnchor(bool v);
    Vector3 axis() const { return axis_; }
    void setAxis(Vector3 a);
    Vector3 secondaryAxis() const { return secondaryAxis_; }
    void setSecondaryAxis(Vector3 a);
    bool configuredInWorldSpace() const { return worldSpace_; }
    void setConfiguredInWorldSpace(bool v);
    bool swapBodies() const { return swap_; }
    void setSwapBodies(bool v);
    bool enableCollision() const { return enableCollision_; }  // between the two bodies
    void setEnableCollision(bool v);

    // --- Motion, limits, drives (read every step) --------------------------------------------
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;

    SoftJointLimit linearLimit;          // m, ± along each limited linear axis
    SoftJointLimitSpring linearLimitSpring;
    SoftJointLimit lowAngularXLimit;     // degrees, lower bound about x
    SoftJointLimit highAngularXLimit;    // degrees, upper bound about x
    SoftJointLimitSpring angularXLimitSpring;
    SoftJointLimit angularYLimit;        // degrees, ± about y
    SoftJointLimit angularZLimit;        // degrees, ± about z
    SoftJointLimitSpring angularYZLimitSpring;

    JointDrive xDrive, yDrive, zDrive;   // linear position drives
    JointDrive angularXDrive;            // about x (XYAndZ mode)
    JointDrive angularYZDrive;           // about y and z (XYAndZ mode)
    JointDrive slerpDrive;               // about any axis (Slerp mode)
    RotationDriveMode rotationDriveMode = RotationDriveMode::XYAndZ;
    Vector3 targetPosition;              // m, joint frame
    Vector3 targetVelocity;              // m/s, joint frame
    Quaternion targetRotation;           // joint frame
    Vector3 targetAngularVelocity;       // rad/s, joint frame

    JointProjectionMode projectionMode = JointProjectionMode::None;
    float projectionDistance = 0.1f;     // m
    float projectionAngle = 180.0f;      // degrees
    bool enablePreprocessing = true;     // accepted, no effect

    // --- Read-outs ---------------------------------------------------------------------------
    // m, distance between this body's anchor and the connected anchor, in the world, now.
    float anchorSeparation() const;
    // The joint's current position (m) and rotation, in the joint frame, as the drives see them.
    Vector3 currentPosition() const;
    Quaternion currentRotation() const;
    bool active() const;  // set up in a world

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsImpl;
    friend class PhysicsWorld;
    friend class Rigidbody;

    void FrameChanged();

    Ref<Rigidbody> connected_;
    bool connectedSet_ = false;  // a body was given (so an empty reference means it is gone)
    Vector3 anchor_;
    Vector3 connectedAnchor_;
    Vector3 axis_ = Vector3::right();
    Vector3 secondaryAxis_ = Vector3::up();
    bool autoConnectedAnchor_ = true;
    bool worldSpace_ = false;
    bool swap_ = false;
    bool enableCollision_ = false;

    // Simulation state, managed by the world.
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint_;
    std::unique_ptr<btTypedConstraint> drives_;  // drives and soft limits (see ConfigurableJoint.cpp)
    Rigidbody* ownBody_ = nullptr;        // bodies the constraint was built with
    Rigidbody* otherBody_ = nullptr;
    // Joint frames relative to each transform's origin (unscaled): position and rotation.
    Vector3 frameOwnPos_, frameOtherPos_;
    Quaternion frameOwnRot_, frameOtherRot_;
    bool framesValid_ = false;
    bool needsBuild_ = true;
    uint8_t needsFrame_ = 2;    // 0 up to date, 1 rebuild keeping the connected anchor, 2 rebuild all
    // The settings as last applied (limits to Bullet; drives and targets only wake the bodies).
    // Compared bit for bit, the settings apart from the targets, which a driven joint changes
    // every frame: see ApplyJointSettings.
    struct Applied {
        ConfigurableJointMotion motion[6];
        SoftJointLimit limits[5];
        SoftJointLimitSpring springs[3];
        JointDrive drives[6];
        RotationDriveMode mode;
        // From here on: the targets.
        Vector3 targetPosition, targetVelocity, targetAngularVelocity;
        Quaternion targetRotation;
    };
    static_assert(sizeof(Applied) == sizeof(ConfigurableJointMotion) * 6 + sizeof(SoftJointLimit) * 5 +
                                         sizeof(SoftJointLimitSpring) * 3 + sizeof(JointDrive) * 6 +
                                         sizeof(RotationDriveMode) + sizeof(Vector3) * 3 + sizeof(Quaternion),
                  "Applied has no padding: it is compared bit for bit");
    Applied applied_{};
    bool appliedValid_ = false;
    uint8_t reported_ = 0;
};

}  // namespace engine
