/*
 * Most calls here end in one of three ways: a stored setting pushed to the live Bullet body
 * through PhysicsImpl, a mark for the world to act on later, or an accumulator that the next step
 * consumes. Before a body exists, velocities and centre of mass are kept in members and poses are
 * read from the transform. Bullet's body origin is the centre of mass while the public pose is the
 * transform's origin, so pose code converts between the two. The jointed-body calls write
 * transforms and leave moving the bodies to the step. The last part moves the centre of mass of a
 * live body without moving anything in the world.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {

using detail::FromBt;
using detail::PhysicsImpl;
using detail::ToBt;

// Constructor and destructor are defined here because the header only forward-declares the Bullet
// types held by unique_ptr, and destroying those needs the complete types.
Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
    world_ = &engine().module<PhysicsWorld>();
    // Without an explicit setSolverIterations, the world's default is read again at every enable,
    // so a default changed meanwhile is picked up then.
    solverIterations_ = solverIterationsSet_ ? solverIterations_ : world_->defaultSolverIterations;
    world_->impl().Register(this);
}
void Rigidbody::OnDisable() {
    if (world_) world_->impl().Unregister(this);
}

// Returns false for a NaN or infinite value, and the caller must then leave its state untouched.
// Both overloads share one report bit, so a body logs only its first bad value of either kind. The
// bit is mutable because const methods may report too.
bool Rigidbody::Check(Vector3 v, const char* what) const {
    if (v.IsFinite()) return true;
    if (!(reported_ & detail::kReportNaN)) {
        Debug::LogError(Str("Rigidbody on '", name(), "': ", what, " is not finite (", v.ToString(),
                            "); ignored so that it never reaches the simulation"));
        reported_ |= detail::kReportNaN;
    }
    return false;
}
bool Rigidbody::Check(Quaternion q, const char* what) const {
    // The squared length must exceed 1e-12, a length of about 1e-6, because callers normalise
    // afterwards and a near-zero quaternion has no usable direction. Non-unit rotations pass.
    if (q.IsFinite() && Quaternion::Dot(q, q) > 1e-12f) return true;
    if (!(reported_ & detail::kReportNaN)) {
        Debug::LogError(Str("Rigidbody on '", name(), "': ", what, " is not a finite rotation; ignored"));
        reported_ |= detail::kReportNaN;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

void Rigidbody::setMass(float kg) {
    // NaN has to be caught first: it also fails the kg > 0 test below and would end up as 1e-7 kg.
    // Check is called only for its report, and the old mass stays.
    if (std::isnan(kg)) {
        Check(Vector3(kg, kg, kg), "mass");
        return;
    }
    if (!(kg > 0)) {
        if (!(reported_ & detail::kReportMass)) {
            Debug::LogError(Str("Rigidbody on '", name(), "' was given mass ", kg,
                                " kg: a mass must be positive; using 1e-7 kg"));
            reported_ |= detail::kReportMass;
        }
        kg = 1e-7f;
    }
    // Only positive infinity gets here, since negative infinity was already clamped to 1e-7.
    if (!std::isfinite(kg)) kg = 1e9f;
    mass_ = kg;
    if (body_) {
        world_->impl().ApplyMassProps(this);
        world_->impl().Wake(this);
    }
}
void Rigidbody::setDrag(float d) {
    if (std::isfinite(d)) drag_ = std::max(0.0f, d);
}
void Rigidbody::setAngularDrag(float d) {
    if (std::isfinite(d)) angularDrag_ = std::max(0.0f, d);
}
void Rigidbody::setUseGravity(bool v) {
    useGravity_ = v;
    if (world_) world_->impl().Wake(this);
}
void Rigidbody::setIsKinematic(bool v) {
    if (isKinematic_ == v) return;
    isKinematic_ = v;
    // The body is not changed here, only marked, while isKinematic_ already holds the new value. A
    // setVelocity or AddForce made right after switching to kinematic is therefore ignored at
    // once.
    structureDirty_ = true;
    if (world_) {
        world_->impl().MarkStructure();
        world_->impl().MarkIterations();
    }
}
void Rigidbody::setDetectCollisions(bool v) {
    if (detectCollisions_ == v) return;
    detectCollisions_ = v;
    if (body_) world_->impl().RefreshBroadphase(body_.get());
}
void Rigidbody::setCollisionDetectionMode(CollisionDetectionMode m) {
    ccdMode_ = m;
    if (body_) world_->impl().ApplyMassProps(this);
}
void Rigidbody::setConstraints(RigidbodyConstraints c) {
    if (constraints_ == c) return;
    constraints_ = c;
    if (body_) world_->impl().ApplyMassProps(this);
}
bool Rigidbody::freezeRotation() const {
    // True only with all three rotation bits set (16 + 32 + 64 = 112); freezing one or two axes
    // gives false.
    return (constraints_ & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation;
}
void Rigidbody::setFreezeRotation(bool v) {
    // Clearing also drops rotation axes that were frozen one by one, but keeps the position bits:
    // FreezeAll is 126, and 126 & ~112 = 14, which is FreezePosition.
    setConstraints(v ? constraints_ | RigidbodyConstraints::FreezeRotation
                     : constraints_ & ~RigidbodyConstraints::FreezeRotation);
}
void Rigidbody::setMaxAngularVelocity(float w) {
    // Infinity passes and means no limit. The present spin is not clamped here.
    if (!std::isnan(w)) maxAngularVelocity_ = std::max(0.0f, w);
}
void Rigidbody::setSolverIterations(int n) {
    solverIterations_ = std::max(1, n);
    // Keeps OnEnable from replacing this value with the world's default.
    solverIterationsSet_ = true;
    if (world_) world_->impl().MarkIterations();
}
void Rigidbody::setSleepThreshold(float v) {
    if (std::isnan(v)) return;
    sleepThreshold_ = std::max(0.0f, v);
    if (body_) world_->impl().ApplyMassProps(this);
}
void Rigidbody::setLockedLocalRotation(LocalAxes axes) {
    if (localLocks_ == axes) return;
    localLocks_ = axes;
    if (body_) world_->impl().ApplyMassProps(this);
}

// ---------------------------------------------------------------------------------------------
// Velocity
// ---------------------------------------------------------------------------------------------

Vector3 Rigidbody::velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : pendingVelocity_; }
void Rigidbody::setVelocity(Vector3 v) {
    if (!Check(v, "velocity")) return;
    // The pending value is stored before the kinematic test, so a kinematic body without a Bullet
    // body still remembers it.
    if (!body_) {
        pendingVelocity_ = v;
        return;
    }
    if (isKinematic_) return;
    // The factor works per world axis: a component whose factor is 0 gets no velocity.
    body_->setLinearVelocity(ToBt(v) * body_->getLinearFactor());
    world_->impl().Wake(this);
}
Vector3 Rigidbody::angularVelocity() const {
    return body_ ? FromBt(body_->getAngularVelocity()) : pendingAngularVelocity_;
}
void Rigidbody::setAngularVelocity(Vector3 w) {
    if (!Check(w, "angular velocity")) return;
    float m = w.magnitude();
    // Shortens the vector and keeps its axis: with a limit of 7, (0, 14, 0) is scaled by 0.5 to
    // (0, 7, 0). The limit is never negative, so m is above zero whenever this divides.
    if (m > maxAngularVelocity_) w *= maxAngularVelocity_ / m;
    if (!body_) {
        pendingAngularVelocity_ = w;
        return;
    }
    if (isKinematic_) return;
    body_->setAngularVelocity(ToBt(w) * body_->getAngularFactor());
    world_->impl().Wake(this);
}
Vector3 Rigidbody::GetPointVelocity(Vector3 p) const {
    // The arm starts at the centre of mass because velocity() is the velocity of that point. At
    // rest with spin (0, 0, 2), a point 1 m along x moves at (0, 2, 0).
    return velocity() + Vector3::Cross(angularVelocity(), p - worldCenterOfMass());
}
Vector3 Rigidbody::GetRelativePointVelocity(Vector3 localPoint) const {
    return GetPointVelocity(transform()->TransformPoint(localPoint));
}

// ---------------------------------------------------------------------------------------------
// Pose
// ---------------------------------------------------------------------------------------------

Vector3 Rigidbody::position() const {
    if (!body_) return transform()->position();
    Vector3 p;
    Quaternion q;
    PhysicsImpl::ActorPose(this, p, q);
    return p;
}
Quaternion Rigidbody::rotation() const {
    if (!body_) return transform()->rotation();
    return FromBt(body_->getWorldTransform().getRotation());
}
void Rigidbody::setPosition(Vector3 p) {
    if (!Check(p, "position")) return;
    // With a live body this is the simulated rotation, so the pose written is the body's own with
    // a new origin.
    Quaternion q = rotation();
    transform()->SetPositionAndRotation(p, q);
    if (body_) {
        world_->impl().Teleport(this, p, q);
        // The stamp must come after the transform write, so that it covers the pose just set.
        world_->impl().RecordStamp(this);
    }
}
void Rigidbody::setRotation(Quaternion q) {
    if (!Check(q, "rotation")) return;
    q = q.normalized();
    Vector3 p = position();
    transform()->SetPositionAndRotation(p, q);
    if (body_) {
        world_->impl().Teleport(this, p, q);
        world_->impl().RecordStamp(this);
    }
}
void Rigidbody::MovePosition(Vector3 p) {
    if (!Check(p, "MovePosition target")) return;
    if (!isKinematic_ || !body_) {
        setPosition(p);
        return;
    }
    // The first of the two Move calls fills the other half of the target with the current pose; a
    // later one leaves that half alone. MovePosition and MoveRotation thus combine in either
    // order.
    if (!hasKinematicTarget_) kinematicTargetRot_ = rotation();
    kinematicTargetPos_ = p;
    hasKinematicTarget_ = true;
}
void Rigidbody::MoveRotation(Quaternion q) {
    if (!Check(q, "MoveRotation target")) return;
    if (!isKinematic_ || !body_) {
        setRotation(q);
        return;
    }
    if (!hasKinematicTarget_) kinematicTargetPos_ = position();
    kinematicTargetRot_ = q.normalized();
    hasKinematicTarget_ = true;
}

void Rigidbody::SetPoseCarryingJointed(Vector3 p, Quaternion q) {
    if (!Check(p, "position") || !Check(q, "rotation")) return;
    q = q.normalized();
    Transform* t = transform();
    // Must run before the write below, since it needs the old pose. The write is repeated because
    // the helper returns early when there is no world.
    ApplyRigidChangeToJointed(t->position(), t->rotation(), p, q);
    t->SetPositionAndRotation(p, q);
    carriedVersion_ = t->version();
}
void Rigidbody::SetRotationAboutCarryingJointed(Quaternion q, Vector3 pivot) {
    if (!Check(q, "rotation") || !Check(pivot, "pivot")) return;
    q = q.normalized();
    Transform* t = transform();
    Vector3 from = t->position();
    // The world-space turn from the old rotation to the new one, so dq * old = q. The origin
    // swings about the pivot by the same turn: pivot (2, 0, 0), origin (3, 0, 0) and a half turn
    // about y give (1, 0, 0).
    Quaternion dq = (q * Quaternion::Inverse(t->rotation())).normalized();
    SetPoseCarryingJointed(pivot + dq * (from - pivot), q);
}
void Rigidbody::ApplyRigidChangeToJointed(Vector3 fromPos, Quaternion fromRot, Vector3 toPos, Quaternion toRot) {
    if (!world_) return;
    Quaternion dq = (toRot * Quaternion::Inverse(fromRot)).normalized();
    std::vector<Rigidbody*> group;
    world_->impl().CollectJointed(this, group);
    // New poses first (from current world poses), then the writes: correct also for bodies that
    // are children of this one in the hierarchy.
    struct Target {
        Rigidbody* rb;
        Vector3 p;
        Quaternion q;
    };
    std::vector<Target> targets;
    for (Rigidbody* n : group) {
        Transform* nt = n->transform();
        // Each body keeps its place relative to this one. If this body goes from (0, 0, 0) to (5,
        // 0, 0) with a half turn about y, a neighbour at (1, 0, 0) lands at (4, 0, 0).
        targets.push_back({n, toPos + dq * (nt->position() - fromPos), (dq * nt->rotation()).normalized()});
    }
    // Written before the group, because moving this transform drags its children along; their own
    // absolute poses then replace that.
    transform()->SetPositionAndRotation(toPos, toRot);
    for (Target& tg : targets) {
        tg.rb->transform()->SetPositionAndRotation(tg.p, tg.q);
        tg.rb->carriedVersion_ = tg.rb->transform()->version();
        // Spin is a world vector and has to turn with the body. Linear velocities are left as they
        // are, and so is this body's own spin.
        if (tg.rb->body_) tg.rb->body_->setAngularVelocity(ToBt(dq * FromBt(tg.rb->body_->getAngularVelocity())));
        else tg.rb->pendingAngularVelocity_ = dq * tg.rb->pendingAngularVelocity_;
    }
}

// ---------------------------------------------------------------------------------------------
// Mass distribution
// ---------------------------------------------------------------------------------------------

void Rigidbody::setCenterOfMass(Vector3 c) {
    if (!Check(c, "centre of mass")) return;
    comExplicit_ = true;
    if (!body_) {
        com_ = c;
        return;
    }
    world_->impl().SetCenterOfMassLive(this, c);
}
void Rigidbody::ResetCenterOfMass() {
    if (!body_) {
        comExplicit_ = false;
        com_ = autoCom_;
        return;
    }
    world_->impl().SetCenterOfMassLive(this, autoCom_);
    // Cleared last, because SetCenterOfMassLive sets the flag when the body has no compound.
    comExplicit_ = false;
}
Vector3 Rigidbody::worldCenterOfMass() const {
    if (body_) return FromBt(body_->getCenterOfMassPosition());
    // Scale is left out on purpose: com_ is in unscaled local space.
    return transform()->position() + transform()->rotation() * com_;
}
void Rigidbody::setInertiaTensor(Vector3 i) {
    if (!Check(i, "inertia tensor")) return;
    inertia_ = Vector3(std::max(0.0f, i.x), std::max(0.0f, i.y), std::max(0.0f, i.z));
    inertiaExplicit_ = true;
    if (body_) world_->impl().ApplyMassProps(this);
}
void Rigidbody::ResetInertiaTensor() {
    inertiaExplicit_ = false;
    if (body_) world_->impl().ApplyMassProps(this);
}

// ---------------------------------------------------------------------------------------------
// Forces (applied at the next step, before the solver)
// ---------------------------------------------------------------------------------------------

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    if (!Check(f, "force")) return;
    if (isKinematic_) return;
    // The four modes are summed apart because each is scaled differently by step time and mass
    // when the step applies them. Calls add up, also before a body exists.
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: acceleration_ += f; break;
        case ForceMode::Impulse: impulse_ += f; break;
        case ForceMode::VelocityChange: velocityChange_ += f; break;
    }
    hasInput_ = true;
}
void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) {
    if (!Check(f, "force")) return;
    AddForce(rotation() * f, mode);
}
void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (!Check(t, "torque")) return;
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        case ForceMode::Acceleration: angularAcceleration_ += t; break;
        case ForceMode::Impulse: angularImpulse_ += t; break;
        case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
    }
    hasInput_ = true;
}
void Rigidbody::AddRelativeTorque(Vector3 t, ForceMode mode) {
    if (!Check(t, "torque")) return;
    AddTorque(rotation() * t, mode);
}
void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
    if (!Check(f, "force") || !Check(p, "force position")) return;
    AddForce(f, mode);
    // A force through the centre of mass gives no torque; an arm of (1, 0, 0) with force (0, 10,
    // 0) gives (0, 0, 10).
    AddTorque(Vector3::Cross(p - worldCenterOfMass(), f), mode);
}

// ---------------------------------------------------------------------------------------------
// Sleep
// ---------------------------------------------------------------------------------------------

bool Rigidbody::IsSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }
void Rigidbody::Sleep() {
    if (!body_ || isKinematic_) return;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    // Forced, because Bullet's plain setActivationState does nothing while deactivation is
    // disabled on the body.
    body_->forceActivationState(ISLAND_SLEEPING);
}
void Rigidbody::WakeUp() {
    if (world_) world_->impl().Wake(this);
}

namespace detail {

// Moves the centre of mass of a live body, which must exist. Bullet's body frame sits on that
// centre, so the frame moves and everything stored relative to it has to be corrected. An
// unchanged centre returns at once, which keeps a call in every step cheap.
void PhysicsImpl::SetCenterOfMassLive(Rigidbody* rb, Vector3 com) {
    Vector3 delta = com - rb->com_;
    if (delta.x == 0 && delta.y == 0 && delta.z == 0) return;
    btRigidBody* b = rb->body_.get();
    if (!rb->compound_) {
        // The shape sat on the old centre: a compound is needed now.
        rb->com_ = com;
        rb->comExplicit_ = true;
        Vector3 v = FromBt(b->getLinearVelocity()), w = FromBt(b->getAngularVelocity());
        Vector3 p;
        Quaternion q;
        // RebuildBody keeps the actor pose; recover it with the old centre first.
        Vector3 oldCom = com - delta;
        const btTransform& x = b->getWorldTransform();
        q = FromBt(x.getRotation());
        p = FromBt(x.getOrigin()) - q * oldCom;
        // The frame must already match the new com_ when RebuildBody derives the actor pose from
        // both. Unrotated, with the frame at (0, 2, 0) and old centre (0, 0.5, 0), the actor is at
        // (0, 1.5, 0); a new centre of zero puts the frame there too.
        b->setWorldTransform(btTransform(ToBt(q), ToBt(p + q * com)));
        b->setLinearVelocity(ToBt(v + Vector3::Cross(w, q * delta)));
        rb->structureDirty_ = true;
        RebuildBody(rb);
        return;
    }
    // Move the children against the change, the body frame with it: nothing moves in the world.
    btVector3 d = ToBt(delta);
    for (int i = 0; i < rb->compound_->getNumChildShapes(); ++i) {
        btTransform t = rb->compound_->getChildTransform(i);
        // With a delta of (0, -0.2, 0), a child at height 0.5 goes to 0.7 in a frame that sinks by
        // 0.2, so it stays put in the world.
        t.setOrigin(t.getOrigin() - d);
        // False skips the bounds update per child; one recalculation after the loop covers them
        // all.
        rb->compound_->updateChildTransform(i, t, false);
    }
    rb->compound_->recalculateLocalAabb();
    btTransform x = b->getWorldTransform();
    // The delta is in body axes, while the origin and velocities are in world axes.
    btVector3 shift = x.getBasis() * d;
    x.setOrigin(x.getOrigin() + shift);
    b->setWorldTransform(x);
    btTransform xi = b->getInterpolationWorldTransform();
    xi.setOrigin(xi.getOrigin() + shift);
    b->setInterpolationWorldTransform(xi);
    // The stored velocity belongs to the centre, so it becomes that of the new point: spin (0, 0,
    // 2) and shift (0.1, 0, 0) add (0, 0.2, 0). Spin is the same for all points and stays.
    b->setLinearVelocity(b->getLinearVelocity() + b->getAngularVelocity().cross(shift));
    rb->com_ = com;
    // Contact points remember where they are in the body frame: they move with it before the
    // next collision pass (see Step).
    rb->manifoldShift_ += delta;
    // Shifts are summed, so several moves before the next collision pass are applied as one.
    rb->manifoldShiftPending_ = true;
    comShiftsPending_ = true;
    // Joint frames are relative to the body frame, so they are pushed again, after com_ has its
    // new value.
    for (ConfigurableJoint* j : rb->joints_) PushFrames(j);
}

}  // namespace detail
}  // namespace engine
