#pragma once
// A simulated rigid body. Its pose is the object's transform: writing the transform (position or
// rotation, directly or through a parent) moves the body at the start of the next physics step,
// keeping its velocity; after every step the body's pose is written back to the transform.
//
// Integration follows the common engine: each step, before the solver, continuous forces and
// torques (modes Force and Acceleration) and gravity are applied as velocity changes (value x step),
// then impulses and velocity changes, then damping v <- v / (1 + dt * drag) and
// w <- w / (1 + dt * angularDrag) (the engine's own damping, Bullet's is off), then the angular
// speed is clamped to maxAngularVelocity. Gyroscopic forces are not simulated (as in the common
// engine). Velocities are world-space; angular velocity in rad/s.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace engine {

class Collider;
class ConfigurableJoint;
class PhysicsWorld;
namespace detail {
class PhysicsImpl;
}

enum class ForceMode {
    Force,           // N (or N·m), continuous: scaled by the step time and the mass (inertia)
    Acceleration,    // m/s² (rad/s²), continuous, independent of mass
    Impulse,         // N·s (N·m·s), instant, scaled by the mass (inertia)
    VelocityChange,  // m/s (rad/s), instant, independent of mass
};

enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

// Only "none" exists: the transform shows the body's pose after the latest step, never a blend.
enum class RigidbodyInterpolation { None };

// Freezes motion along or about world axes (as the common engine does in practice).
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
inline constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
inline constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) & 126u);
}
inline constexpr bool Any(RigidbodyConstraints a) { return static_cast<uint32_t>(a) != 0; }

// Axes of the body's own frame.
enum class LocalAxes : uint8_t { None = 0, X = 1, Y = 2, Z = 4, All = 7 };
inline constexpr LocalAxes operator|(LocalAxes a, LocalAxes b) {
    return static_cast<LocalAxes>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
inline constexpr bool Has(LocalAxes set, LocalAxes axis) {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(axis)) != 0;
}

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    // --- Mass and damping -------------------------------------------------------------------
    float mass() const { return mass_; }                 // kg; a value <= 0 is reported and clamped to 1e-7
    void setMass(float kg);
    float drag() const { return drag_; }                 // 1/s, linear damping
    void setDrag(float perSecond);
    float angularDrag() const { return angularDrag_; }   // 1/s, angular damping (default 0.05)
    void setAngularDrag(float perSecond);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool v);
    bool isKinematic() const { return isKinematic_; }    // moved only by its transform / MovePosition
    void setIsKinematic(bool v);
    bool detectCollisions() const { return detectCollisions_; }
    void setDetectCollisions(bool v);
    RigidbodyInterpolation interpolation() const { return RigidbodyInterpolation::None; }
    void setInterpolation(RigidbodyInterpolation) {}
    CollisionDetectionMode collisionDetectionMode() const { return ccdMode_; }
    void setCollisionDetectionMode(CollisionDetectionMode m);  // continuous modes use Bullet's CCD

    // --- Limits -----------------------------------------------------------------------------
    RigidbodyConstraints constraints() const { return constraints_; }
    void setConstraints(RigidbodyConstraints c);
    bool freezeRotation() const;
    void setFreezeRotation(bool v);
    float maxAngularVelocity() const { return maxAngularVelocity_; }  // rad/s (default 7); Infinity: unlimited
    void setMaxAngularVelocity(float radPerSecond);
    int solverIterations() const { return solverIterations_; }  // an island is solved with the largest of its bodies
    void setSolverIterations(int n);
    float sleepThreshold() const { return sleepThreshold_; }  // J/kg (default 0.005); 0: never sleeps
    void setSleepThreshold(float v);

    // Locks rotation about the body's own axes inside the solver (zero inverse inertia about them,
    // and the angular velocity about them removed every step), for bodies whose orientation about
    // those axes is written by a component every step, e.g. LocalAxes::Z to hold a bike's roll.
    LocalAxes lockedLocalRotation() const { return localLocks_; }
    void setLockedLocalRotation(LocalAxes axes);

    // When set, a write of this body's transform (detected at the start of a step) applies the same
    // rigid change (rotation and translation) to every body jointed to it, directly or through
    // other jointed bodies, rotating their angular velocity too. Jointed bodies whose own transform
    // was written in the same step keep their own write. See also SetPoseCarryingJointed.
    bool carryJointedBodies() const { return carry_; }
    void setCarryJointedBodies(bool v) { carry_ = v; }

    // --- Velocity ---------------------------------------------------------------------------
    Vector3 velocity() const;                   // m/s, of the centre of mass
    void setVelocity(Vector3 v);
    Vector3 angularVelocity() const;            // rad/s, world
    void setAngularVelocity(Vector3 w);
    Vector3 GetPointVelocity(Vector3 worldPoint) const;       // m/s
    Vector3 GetRelativePointVelocity(Vector3 localPoint) const;

    // --- Pose -------------------------------------------------------------------------------
    Vector3 position() const;                   // m, the transform's origin as simulated
    void setPosition(Vector3 p);                // teleports now (velocity kept)
    Quaternion rotation() const;
    void setRotation(Quaternion q);
    // Kinematic bodies travel to the pose during the next step (pushing what they meet); dynamic
    // bodies are teleported.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);
    // Moves this body's transform to the pose now and applies the same rigid change to the
    // transforms of all bodies jointed to it (transitively), rotating their angular velocities.
    // Later transform writes in the same step still win, so order the calls as the motion needs.
    void SetPoseCarryingJointed(Vector3 position, Quaternion rotation);
    // The same, turning the body to `rotation` about a world point that stays where it is.
    void SetRotationAboutCarryingJointed(Quaternion rotation, Vector3 worldPivot);

    // --- Mass distribution -------------------------------------------------------------------
    // m, in the transform's local (unscaled) space. Setting it keeps the body's pose and the
    // world velocity of every point; it may be set every step.
    Vector3 centerOfMass() const { return com_; }
    void setCenterOfMass(Vector3 local);
    void ResetCenterOfMass();                   // back to the automatic one (volume-weighted colliders)
    Vector3 worldCenterOfMass() const;
    // kg·m², diagonal in the body's own axes; automatic from the colliders unless set.
    Vector3 inertiaTensor() const { return inertia_; }
    void setInertiaTensor(Vector3 kgm2);
    void ResetInertiaTensor();
    Quaternion inertiaTensorRotation() const { return Quaternion::identity(); }

    // --- Forces -----------------------------------------------------------------------------
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddForce(float x, float y, float z, ForceMode mode = ForceMode::Force) { AddForce({x, y, z}, mode); }
    void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode = ForceMode::Force);

    // --- Sleep ------------------------------------------------------------------------------
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsImpl;
    friend class PhysicsWorld;
    friend class Collider;
    friend class ConfigurableJoint;

    bool live() const { return body_ != nullptr; }
    bool Check(Vector3 v, const char* what) const;
    bool Check(Quaternion q, const char* what) const;
    void ApplyRigidChangeToJointed(Vector3 fromPos, Quaternion fromRot, Vector3 toPos, Quaternion toRot);

    // Settings.
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float maxAngularVelocity_ = 7.0f;
    float sleepThreshold_ = 0.005f;
    int solverIterations_ = 6;
    bool solverIterationsSet_ = false;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool detectCollisions_ = true;
    bool carry_ = false;
    CollisionDetectionMode ccdMode_ = CollisionDetectionMode::Discrete;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    LocalAxes localLocks_ = LocalAxes::None;
    Vector3 com_;
    bool comExplicit_ = false;
    Vector3 inertia_ = Vector3::one();
    bool inertiaExplicit_ = false;

    // State kept while there is no Bullet body yet.
    Vector3 pendingVelocity_;
    Vector3 pendingAngularVelocity_;

    // Accumulated this step (world).
    Vector3 force_, acceleration_, impulse_, velocityChange_;
    Vector3 torque_, angularAcceleration_, angularImpulse_, angularVelocityChange_;
    bool hasInput_ = false;

    // Simulation state, managed by the world.
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> colliders_;          // attached colliders, in compound child order
    std::vector<ConfigurableJoint*> joints_;    // joints on or connected to this body
    Vector3 autoCom_;                            // automatic centre of mass
    Vector3 autoInertiaPerKg_ = Vector3::one();  // automatic inertia per kg
    Vector3 kinematicTargetPos_;
    Quaternion kinematicTargetRot_;
    bool hasKinematicTarget_ = false;
    uint64_t chainStamp_ = 0;     // pose stamp of the transform chain when last synchronised
    uint32_t ownVersion_ = 0;     // the transform's own version then
    uint32_t carriedVersion_ = 0; // own version after SetPoseCarryingJointed (already carried)
    int depth_ = 0;               // hierarchy depth, for write-back order
    int registeredIndex_ = -1;
    bool structureDirty_ = true;  // colliders changed: rebuild shape and mass
    bool attachScan_ = false;     // set only while the physics world's Flush looks for colliders
    bool massDirty_ = true;
    bool filterDirty_ = false;
    bool hasTrigger_ = false;     // some attached collider is a trigger
    bool allTrigger_ = false;
    int ignoreCount_ = 0;         // IgnoreCollision pairs involving attached colliders
    // Whether every collider pair with `other` is ignored, as of the world's ignore version (a
    // ragdoll part meets the same dozen ignored partners step after step).
    struct IgnoreAnswer {
        const Rigidbody* other = nullptr;
        uint32_t version = 0;
        bool ignored = false;
    };
    static constexpr size_t kIgnoreAnswers = 16;
    mutable IgnoreAnswer ignoreAnswers_[kIgnoreAnswers];
    Vector3 preSolveVelocity_;    // for collision events
    Vector3 manifoldShift_;       // centre-of-mass moves (body frame) not yet applied to contact points
    bool manifoldShiftPending_ = false;
    bool awakeAtStepStart_ = false;
    mutable uint8_t reported_ = 0;  // problems already logged (bit per kind)
};

}  // namespace engine
