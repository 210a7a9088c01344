/*
 * Joins two bodies, or a body and the world, with per-axis locks, limits and spring drives on top
 * of Bullet. The component's setters record values and raise flags; PhysicsImpl then works out the
 * joint frames, builds a RangeJoint for hard stops and, where a drive or soft limit can act, a
 * second constraint, JointDrives. JointDrives reads the component's settings at each solve, so
 * moving a target needs no rebuild. Frames are stored against the actor poses and shifted to the
 * centres of mass just before Bullet gets them. The drives depend on the main constraint's frames,
 * so they are created after it and destroyed before it.
 */
#include "engine/physics/ConfigurableJoint.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

// ============================================================================================
// Component
// ============================================================================================

ConfigurableJoint::ConfigurableJoint() = default;
ConfigurableJoint::~ConfigurableJoint() = default;

void ConfigurableJoint::OnEnable() {
    world_ = &engine().module<PhysicsWorld>();
    world_->impl().Register(this);
}
void ConfigurableJoint::OnDisable() {
    if (world_) world_->impl().Unregister(this);
}

Rigidbody* ConfigurableJoint::connectedBody() const { return connected_.get(); }
// connectedSet_ tells a joint tied to the world on purpose (null passed here) from one whose
// connected body has since been destroyed; BuildJoint keeps the latter off. The old frames belong
// to the old partner, so they are invalidated.
void ConfigurableJoint::setConnectedBody(Rigidbody* body) {
    connected_ = body;
    connectedSet_ = body != nullptr;
    framesValid_ = false;
    needsBuild_ = true;
    needsFrame_ = 2;
    if (world_) world_->impl().MarkStructure();
}
// The needs flags stay on the component, so a change made before it has a world is still there to
// be picked up later.
void ConfigurableJoint::FrameChanged() {
    if (world_) world_->impl().MarkStructure();
}
// needsFrame_ has two levels: 2 recomputes the anchors on both sides, 1 keeps the point on the
// connected side and redoes the rest. A NaN or infinite vector is ignored and the former value
// stays.
void ConfigurableJoint::setAnchor(Vector3 a) {
    if (!a.IsFinite()) return;
    anchor_ = a;
    needsFrame_ = 2;
    FrameChanged();
}
void ConfigurableJoint::setConnectedAnchor(Vector3 a) {
    if (!a.IsFinite()) return;
    connectedAnchor_ = a;
    // With the automatic anchor on, ComputeFrames overwrites this value whenever it places the
    // connected anchor, so there is nothing to recompute.
    if (!autoConnectedAnchor_) needsFrame_ = 2;
    FrameChanged();
}
void ConfigurableJoint::setAutoConfigureConnectedAnchor(bool v) {
    autoConnectedAnchor_ = v;
    needsFrame_ = 2;
    FrameChanged();
}
void ConfigurableJoint::setAxis(Vector3 a) {
    if (!a.IsFinite()) return;
    axis_ = a;
    // Taking the maximum keeps a pending 2 from being lowered to 1, which would lose an anchor
    // change made just before.
    needsFrame_ = std::max<uint8_t>(needsFrame_, 1);
    FrameChanged();
}
void ConfigurableJoint::setSecondaryAxis(Vector3 a) {
    if (!a.IsFinite()) return;
    secondaryAxis_ = a;
    needsFrame_ = std::max<uint8_t>(needsFrame_, 1);
    FrameChanged();
}
void ConfigurableJoint::setConfiguredInWorldSpace(bool v) {
    worldSpace_ = v;
    needsFrame_ = std::max<uint8_t>(needsFrame_, 1);
    FrameChanged();
}
void ConfigurableJoint::setSwapBodies(bool v) {
    if (swap_ == v) return;
    swap_ = v;
    // A Bullet constraint gets its bodies A and B at construction, so changing sides takes a new
    // one.
    needsBuild_ = true;
    FrameChanged();
}
void ConfigurableJoint::setEnableCollision(bool v) {
    if (enableCollision_ == v) return;
    enableCollision_ = v;
    // Whether linked bodies collide is settled when the constraint is added to the world, so it
    // has to be added anew.
    needsBuild_ = true;
    FrameChanged();
}

bool ConfigurableJoint::active() const { return constraint_ != nullptr; }

// Distance in metres between the two anchor points as simulated; 0 while the joint is not built.
float ConfigurableJoint::anchorSeparation() const {
    if (!constraint_) return 0;
    btTransform fa, fb;
    world_->impl().JointWorldFrames(this, fa, fb);
    return (fb.getOrigin() - fa.getOrigin()).length();
}
// The transpose of a rotation matrix is its inverse, so this expresses the anchor offset along the
// joint axes of side A. A B anchor 0.2 m out along A's joint x axis gives (0.2, 0, 0). With
// swapped bodies, A is the connected side.
Vector3 ConfigurableJoint::currentPosition() const {
    if (!constraint_) return Vector3::zero();
    btTransform fa, fb;
    world_->impl().JointWorldFrames(this, fa, fb);
    return FromBt(fa.getBasis().transpose() * (fb.getOrigin() - fa.getOrigin()));
}
Quaternion ConfigurableJoint::currentRotation() const {
    if (!constraint_) return Quaternion::identity();
    btTransform fa, fb;
    world_->impl().JointWorldFrames(this, fa, fb);
    return FromBt((fa.getRotation().inverse() * fb.getRotation()).normalized());
}

// ============================================================================================
// World side
// ============================================================================================

namespace detail {

// No body means Bullet's shared immovable body, which is how a joint is tied to the world.
btRigidBody& PhysicsImpl::BodyOrFixed(Rigidbody* rb) const {
    return rb && rb->body_ ? *rb->body_ : btTypedConstraint::getFixedBody();
}

// Bullet places a body's origin at its centre of mass, while the stored frames start from the
// actor's origin: an anchor at y = 1 with the centre of mass at y = 0.4 becomes y = 0.6. Without a
// body the position is a world position and passes unchanged.
btTransform PhysicsImpl::FrameInCom(const Rigidbody* rb, Vector3 pos, Quaternion rot) {
    return btTransform(ToBt(rot), ToBt(rb ? pos - rb->com_ : pos));
}

// Drives and soft limits are soft constraint rows solved together with contacts and stops: a
// spring k and damper c along a degree of freedom become ERP = h k / (h k + c) and
// CFM = 1 / (h (h k + c)), the implicit spring-damper of the common engine (stable for any
// stiffness, and exact under a steady load).
struct DriveRow {
    bool angular;
    btVector3 n;       // world axis (of the A-side joint frame)
    btVector3 ra, rb;  // anchors relative to the centres of mass (linear rows)
    float x;           // position along n minus its target (m or rad)
    float vt;          // target velocity along n
    // CollectDriveRows makes a row only when one of these is above zero, which for non-negative
    // settings keeps the divisor h k + c in getInfo2 from being zero.
    float k, c;        // spring, damper
    float maxForce;
    int side;          // 0 both ways; +1 / -1 a soft limit that only pulls back from x > 0 / x < 0
};

// Bullet calls getInfo1 to learn the row count and then getInfo2 to fill that many rows, so rows_
// must not change between the two. It is gathered anew each time from the current poses and
// settings.
class JointDrives final : public btTypedConstraint {
public:
    JointDrives(btRigidBody& a, btRigidBody& b, ConfigurableJoint* j)
        : btTypedConstraint(D6_SPRING_2_CONSTRAINT_TYPE, a, b), joint_(j) {}
    void buildJacobian() override {}
    void getInfo1(btConstraintInfo1* info) override {
        rows_.clear();
        PhysicsImpl::CollectDriveRows(joint_, getRigidBodyA(), getRigidBodyB(), rows_);
        info->m_numConstraintRows = static_cast<int>(rows_.size());
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2* info) override {
        const float h = 1.0f / info->fps;
        const btRigidBody& A = getRigidBodyA();
        const btRigidBody& B = getRigidBodyB();
        for (size_t i = 0; i < rows_.size(); ++i) {
            const DriveRow& r = rows_[i];
            // Bullet's row arrays are interleaved; rowskip is the distance from one row to the
            // next.
            const int o = static_cast<int>(i) * info->rowskip;
            float K;
            if (r.angular) {
                // A gets +n and B gets -n, so a positive impulse on the row turns B back against n
                // and makes x smaller. The linear case below has the same signs.
                for (int k = 0; k < 3; ++k) {
                    info->m_J1angularAxis[o + k] = r.n[k];
                    if (info->m_J2angularAxis) info->m_J2angularAxis[o + k] = -r.n[k];
                }
                K = A.computeAngularImpulseDenominator(r.n) + B.computeAngularImpulseDenominator(r.n);
            } else {
                btVector3 ta = r.ra.cross(r.n), tb = r.rb.cross(r.n);
                for (int k = 0; k < 3; ++k) {
                    info->m_J1linearAxis[o + k] = r.n[k];
                    info->m_J1angularAxis[o + k] = ta[k];
                    if (info->m_J2linearAxis) info->m_J2linearAxis[o + k] = -r.n[k];
                    if (info->m_J2angularAxis) info->m_J2angularAxis[o + k] = -tb[k];
                }
                // K is the speed gained along n per unit of impulse, with both bodies' mass and
                // inertia counted at their anchors.
                K = A.computeImpulseDenominator(A.getCenterOfMassPosition() + r.ra, r.n) +
                    B.computeImpulseDenominator(B.getCenterOfMassPosition() + r.rb, r.n);
            }
            // mix is the CFM from the comment above divided by K. With h = 0.02, k = 10000, c =
            // 100 and K = 1, d = 300 and mix = 1 / 6 = 0.17, the implicit case. With k = 1000 and
            // c = 10, d = 30 and mix = 1.67, the explicit case.
            float d = h * r.k + r.c;
            // The solver limits impulses, so the force limit is multiplied by the step.
            float cap = r.maxForce * h;
            // Bullet's Gauss-Seidel update converges for a row whose mixing term, relative to the
            // row's effective mass, stays below 1: a spring stiff for its masses. A softer spring
            // (h²k + hc small against the mass) is stable explicitly: apply its impulse as such.
            float mix = K > 0 ? 1.0f / (h * d * K) : 0;
            if (mix < 0.5f) {
                // Share of the offset to remove in this step: 0.02 * 10000 / 300 = 0.67 in the
                // stiff example. With a damper alone it is 0 and c / d is 1, so the row simply
                // aims for the target velocity.
                float erp = h * r.k / d;
                // J v = (vA - vB)·n is minus the rate of x.
                info->m_constraintError[o] = erp * info->fps * r.x - (r.c / d) * r.vt;
                info->cfm[o] = mix;
                // A soft limit passed on the high side may apply only positive impulses, which
                // reduce x, and one passed on the low side only negative ones. A drive works both
                // ways up to its cap.
                info->m_lowerLimit[o] = r.side > 0 ? 0 : -cap;
                info->m_upperLimit[o] = r.side < 0 ? 0 : cap;
            } else {
                float v;  // rate of x
                if (r.angular) v = (B.getAngularVelocity() - A.getAngularVelocity()).dot(r.n);
                else v = (B.getVelocityInLocalPoint(r.rb) - A.getVelocityInLocalPoint(r.ra)).dot(r.n);
                // Spring and damper impulse from the state at the start of the step: x = 0.01, v =
                // 0, k = 1000 and h = 0.02 give -0.2 N·s.
                float f = Mathf::Clamp(h * (-r.k * r.x - r.c * (v - r.vt)), -cap, cap);  // on B along n
                if ((r.side > 0 && f > 0) || (r.side < 0 && f < 0)) f = 0;           // limits only pull back
                info->m_constraintError[o] = 0;
                info->cfm[o] = 0;
                // Equal limits leave the solver no choice but this exact impulse. The sign turns
                // because f acts on B while the row counts impulses on A.
                info->m_lowerLimit[o] = info->m_upperLimit[o] = -f;
            }
        }
    }
    // Spring and damper values come from the component, so Bullet's generic parameters have no
    // effect here.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    ConfigurableJoint* joint_;
    std::vector<DriveRow> rows_;
};

// Bullet's generic joint solves two rows for every angular axis limited to a range, in every
// step, also while the angle lies far inside the range, where neither row can act. An axis whose
// angle is further from both ends than it turns in two steps at its present rate, plus a margin,
// is solved as free for that step (its limits are put back right after the rows are built). Near
// an end, or past it, the axis has its two rows as before, so the limits hold as they did.
class RangeJoint final : public btGeneric6DofSpring2Constraint {
public:
    // Also covers an axis that is not turning: its reach is then this margin alone, so it keeps
    // its rows when resting near an end.
    static constexpr float kMargin = 0.05f;  // rad

    RangeJoint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb, const float* dt)
        : btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ), dt_(dt) {}

    void getInfo1(btConstraintInfo1* info) override {
        // The base call has to come first: it measures the angles and limit errors read below and
        // counts the rows that are then reduced.
        btGeneric6DofSpring2Constraint::getInfo1(info);
        const btVector3 w = getRigidBodyB().getAngularVelocity() - getRigidBodyA().getAngularVelocity();
        for (int i = 0; i < 3; ++i) {
            btRotationalLimitMotor2& m = m_angularLimits[i];
            if (m.m_currentLimit != 4 || m.m_enableMotor || m.m_enableSpring) continue;  // 4: a range, two rows
            // At a step of 0.02 s and 1 rad/s the reach is 2 * 0.02 * 1 + 0.05 = 0.09 rad, so the
            // axis is freed only when both ends are further away than that.
            const float reach = 2.0f * *dt_ * std::fabs(w.dot(getAxis(i))) + kMargin;
            // rad from the angle to the low and to the high end, positive inside the range
            if (m.m_currentLimitError <= reach || -m.m_currentLimitErrorHi <= reach) continue;
            // The real range is kept aside, because the limits are overwritten for this step and
            // Restore needs them back.
            lo_[i] = m.m_loLimit;
            hi_[i] = m.m_hiLimit;
            m.m_loLimit = 1;  // above the high end: free
            m.m_hiLimit = -1;
            m.m_currentLimit = 0;
            freed_ |= 1 << i;
            // The count must agree with the rows the base getInfo2 writes; a range had two, and a
            // free axis has none.
            info->m_numConstraintRows -= 2;
        }
        if (info->m_numConstraintRows == 0) Restore();  // no getInfo2 follows
    }
    void getInfo2(btConstraintInfo2* info) override {
        btGeneric6DofSpring2Constraint::getInfo2(info);
        Restore();
    }

private:
    // Puts back the axes whose bit is set, so freeing axes 0 and 2 (freed_ = 5) leaves the limits
    // of axis 1 alone. With nothing freed it changes nothing.
    void Restore() {
        for (int i = 0; i < 3; ++i)
            if (freed_ & (1 << i)) {
                m_angularLimits[i].m_loLimit = lo_[i];
                m_angularLimits[i].m_hiLimit = hi_[i];
            }
        freed_ = 0;
    }

    // A pointer to PhysicsImpl's dt_, so a changed step length is seen without a rebuild; the
    // world must outlive the joint.
    const float* dt_;  // s, the world's step
    float lo_[3] = {}, hi_[3] = {};
    int freed_ = 0;
};

// Appends the rows that can act at the current pose: linear drives and soft limits, then angular
// drives, then angular soft limits. Locked axes are left out, since the main constraint's stops
// hold them. Where nothing is active it returns before doing any frame math.
void PhysicsImpl::CollectDriveRows(ConfigurableJoint* j, const btRigidBody& A, const btRigidBody& B,
                                   std::vector<DriveRow>& rows) {
    const ConfigurableJointMotion lin[3] = {j->xMotion, j->yMotion, j->zMotion};
    const JointDrive* ld[3] = {&j->xDrive, &j->yDrive, &j->zDrive};
    const ConfigurableJointMotion ang[3] = {j->angularXMotion, j->angularYMotion, j->angularZMotion};
    bool slerp = j->rotationDriveMode == RotationDriveMode::Slerp;
    const JointDrive* ad[3] = {slerp ? &j->slerpDrive : &j->angularXDrive,
                               slerp ? &j->slerpDrive : &j->angularYZDrive,
                               slerp ? &j->slerpDrive : &j->angularYZDrive};
    auto active = [](const JointDrive& d) { return d.positionSpring > 0 || d.positionDamper > 0; };
    auto softSpring = [](const SoftJointLimitSpring& s) { return s.spring > 0 || s.damper > 0; };
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        any |= lin[i] != ConfigurableJointMotion::Locked && active(*ld[i]);
        any |= ang[i] != ConfigurableJointMotion::Locked && active(*ad[i]);
        any |= lin[i] == ConfigurableJointMotion::Limited && j->linearLimitSpring.spring > 0;
    }
    bool softAngular = (ang[0] == ConfigurableJointMotion::Limited && j->angularXLimitSpring.spring > 0) ||
                       ((ang[1] == ConfigurableJointMotion::Limited || ang[2] == ConfigurableJointMotion::Limited) &&
                        j->angularYZLimitSpring.spring > 0);
    if (!any && !softAngular) return;

    // Reads the frames from the main constraint, so constraint_ must exist whenever this runs.
    btTransform fa = A.getWorldTransform() * j->constraint_->getFrameOffsetA();
    btTransform fb = B.getWorldTransform() * j->constraint_->getFrameOffsetB();
    const btVector3 oa = fa.getOrigin(), ob = fb.getOrigin();
    const btVector3 ra = oa - A.getCenterOfMassPosition(), rb = ob - B.getCenterOfMassPosition();
    for (int i = 0; i < 3; ++i) {
        if (lin[i] == ConfigurableJointMotion::Locked) continue;
        btVector3 n = fa.getBasis().getColumn(i);
        float x = (ob - oa).dot(n);
        const JointDrive& d = *ld[i];
        if (active(d))
            rows.push_back({false, n, ra, rb, x - j->targetPosition[i], j->targetVelocity[i], d.positionSpring,
                            d.positionDamper, d.maximumForce, 0});
        if (lin[i] == ConfigurableJointMotion::Limited && j->linearLimitSpring.spring > 0) {
            // A negative limit counts as 0. With a limit of 0.1 m, an anchor at 0.15 gives a row
            // with x = 0.05 and side +1; inside the range there is no row at all.
            float l = std::max(0.0f, j->linearLimit.limit);
            const SoftJointLimitSpring& s = j->linearLimitSpring;
            // The force given is close to the largest float, so in practice a soft limit has no
            // cap, unlike a drive.
            if (x > l) rows.push_back({false, n, ra, rb, x - l, 0, s.spring, s.damper, 3.4e38f, 1});
            else if (x < -l) rows.push_back({false, n, ra, rb, x + l, 0, s.spring, s.damper, 3.4e38f, -1});
        }
    }
    btQuaternion rel = (fa.getRotation().inverse() * fb.getRotation()).normalized();
    bool anyAngularDrive = false;
    for (int i = 0; i < 3; ++i) anyAngularDrive |= ang[i] != ConfigurableJointMotion::Locked && active(*ad[i]);
    if (anyAngularDrive) {
        // The rotation still needed, in the A frame, as an axis-angle vector.
        btQuaternion e = (ToBt(j->targetRotation.normalized()) * rel.inverse()).normalized();
        // A quaternion and its negative are the same rotation; the one with w >= 0 takes the short
        // way round, so an error of 350 degrees is driven as 10 degrees the other way.
        if (e.w() < 0) e = -e;
        // s is the sine of half the angle. A quarter turn about x has w = s = 0.707 and angle =
        // 1.571, giving theta = (1.571, 0, 0). The clamps keep rounding past 1 from producing NaN,
        // and a tiny s gives a zero vector instead of a division by almost zero.
        float s = std::sqrt(std::max(0.0f, 1.0f - e.w() * e.w()));
        float angle = 2.0f * std::acos(std::min(1.0f, e.w()));
        btVector3 theta = s > 1e-6f ? btVector3(e.x(), e.y(), e.z()) * (angle / s) : btVector3(0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            if (ang[i] == ConfigurableJointMotion::Locked || !active(*ad[i])) continue;
            // theta runs from the present rotation to the target, while a row's x is position
            // minus target, hence the minus sign.
            rows.push_back({true, fa.getBasis().getColumn(i), ra, rb, -theta[i], j->targetAngularVelocity[i],
                            ad[i]->positionSpring, ad[i]->positionDamper, ad[i]->maximumForce, 0});
        }
    }
    if (softAngular) {
        btVector3 euler;
        // Uses the same XYZ angles as RangeJoint's RO_XYZ order, so soft and hard limits measure
        // an axis alike.
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(rel), euler);
        const float d2r = Mathf::Deg2Rad;
        // Settings are in degrees and angles in radians. X has separate low and high ends, while Y
        // and Z are symmetric: a Y limit of 30 means -0.524..0.524 rad.
        float lo[3] = {j->lowAngularXLimit.limit * d2r, -j->angularYLimit.limit * d2r, -j->angularZLimit.limit * d2r};
        float hi[3] = {j->highAngularXLimit.limit * d2r, j->angularYLimit.limit * d2r, j->angularZLimit.limit * d2r};
        for (int i = 0; i < 3; ++i) {
            if (ang[i] != ConfigurableJointMotion::Limited) continue;
            const SoftJointLimitSpring& sp = i == 0 ? j->angularXLimitSpring : j->angularYZLimitSpring;
            if (!softSpring(sp) || !(sp.spring > 0)) continue;
            btVector3 n = fa.getBasis().getColumn(i);
            // As on the linear axes, x is only the part beyond the end: 40 degrees against a limit
            // of 30 gives 10 degrees, or 0.175 rad.
            if (euler[i] > hi[i]) rows.push_back({true, n, ra, rb, euler[i] - hi[i], 0, sp.spring, sp.damper, 3.4e38f, 1});
            else if (euler[i] < lo[i])
                rows.push_back({true, n, ra, rb, euler[i] - lo[i], 0, sp.spring, sp.damper, 3.4e38f, -1});
        }
    }
}

// Composes each body's pose with its joint frame. The joint must be built, since constraint_ is
// used without a test.
void PhysicsImpl::JointWorldFrames(const ConfigurableJoint* j, btTransform& fa, btTransform& fb) const {
    const btGeneric6DofSpring2Constraint* c = j->constraint_.get();
    fa = c->getRigidBodyA().getWorldTransform() * c->getFrameOffsetA();
    fb = c->getRigidBodyB().getWorldTransform() * c->getFrameOffsetB();
}

// Takes both constraints out of the Bullet world before freeing them, as the world holds plain
// pointers. The frames stay valid, so a rebuild can reuse them. On a joint that is not built it
// does nothing.
void PhysicsImpl::DestroyJoint(ConfigurableJoint* j) {
    if (!j->constraint_) return;
    if (j->drives_) world_->removeConstraint(j->drives_.get());
    j->drives_.reset();
    world_->removeConstraint(j->constraint_.get());
    if (j->ownBody_) std::erase(j->ownBody_->joints_, j);
    if (j->otherBody_) std::erase(j->otherBody_->joints_, j);
    j->constraint_.reset();
    j->ownBody_ = j->otherBody_ = nullptr;
}

void PhysicsImpl::BuildJoint(ConfigurableJoint* j) {
    // Cleared first and raised again on the paths that should be retried, such as a body not yet
    // in the world. A joint connected to itself or to a destroyed body leaves it cleared and waits
    // for a setter.
    j->needsBuild_ = false;
    DestroyJoint(j);
    Rigidbody* own = j->GetComponent<Rigidbody>();
    if (!own) {
        // The bit in reported_ limits the message to one per joint, since this path is tried
        // again.
        if (!(j->reported_ & kReportNoBody)) {
            Debug::LogError(Str("ConfigurableJoint on '", j->name(),
                                "' has no Rigidbody on its object: add one (the joint does nothing until then)"));
            j->reported_ |= kReportNoBody;
        }
        j->needsBuild_ = true;
        return;
    }
    if (own->world_ != &facade || !own->body_) {
        j->needsBuild_ = true;  // the body is not in the world yet (or disabled): wait for it
        return;
    }
    Rigidbody* other = j->connected_.get();
    if (other == own) {
        if (!(j->reported_ & kReportSelf)) {
            Debug::LogError(Str("ConfigurableJoint on '", j->name(),
                                "' is connected to its own Rigidbody: connect another body, or none for the world"));
            j->reported_ |= kReportSelf;
        }
        return;
    }
    if (!other && j->connectedSet_) return;  // the connected body was destroyed: the joint stays off
    if (other && (other->world_ != &facade || !other->body_)) {
        j->needsBuild_ = true;
        return;
    }
    j->ownBody_ = own;
    j->otherBody_ = other;
    // Valid frames survive a rebuild, so a joint built again in a bent pose keeps its original
    // rest pose instead of taking the bent one as zero.
    if (!j->framesValid_ || j->needsFrame_) ComputeFrames(j, j->needsFrame_ == 1 && j->framesValid_);

    Rigidbody* a = j->swap_ ? other : own;
    Rigidbody* b = j->swap_ ? own : other;
    btTransform fa = j->swap_ ? FrameInCom(other, j->frameOtherPos_, j->frameOtherRot_)
                              : FrameInCom(own, j->frameOwnPos_, j->frameOwnRot_);
    btTransform fb = j->swap_ ? FrameInCom(own, j->frameOwnPos_, j->frameOwnRot_)
                              : FrameInCom(other, j->frameOtherPos_, j->frameOtherRot_);
    j->constraint_ = std::make_unique<RangeJoint>(BodyOrFixed(a), BodyOrFixed(b), fa, fb, &dt_);
    // Lets the solver remove up to 80 % of the error at a stop per step, on the three linear and
    // three angular axes.
    for (int axis = 0; axis < 6; ++axis) j->constraint_->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    // The new constraint has none of the settings yet; without this, ApplyJointSettings could find
    // them unchanged and return early.
    j->appliedValid_ = false;
    ApplyJointSettings(j);
    world_->addConstraint(j->constraint_.get(), !j->enableCollision_);
    // Both bodies list the joint, and DestroyJoint takes it off the same two lists.
    own->joints_.push_back(j);
    if (other) other->joints_.push_back(j);
    // A sleeping body is not solved, so it would not respond to its new joint.
    Wake(own);
    if (other) Wake(other);
}

// Builds a right-handed basis with x along the axis and y as close to the secondary axis as a
// right angle allows: x = (1, 0, 0) and y = (1, 1, 0) give z = (0, 0, 1) and y = (0, 1, 0). A zero
// axis falls back to right, and a parallel secondary axis to up, then forward. The tests against
// 0.5 tell a unit vector from a zero one.
static Quaternion BasisRotation(Vector3 x, Vector3 y) {
    x = x.normalized();
    if (x.sqrMagnitude() < 0.5f) x = Vector3::right();
    Vector3 z = Vector3::Cross(x, y).normalized();
    if (z.sqrMagnitude() < 0.5f) {
        z = Vector3::Cross(x, Vector3::up()).normalized();
        if (z.sqrMagnitude() < 0.5f) z = Vector3::Cross(x, Vector3::forward()).normalized();
    }
    y = Vector3::Cross(z, x);
    // Bullet takes the elements row by row, so x, y and z end up as the columns.
    btMatrix3x3 m(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    btQuaternion q;
    m.getRotation(q);
    return FromBt(q.normalized());
}

// Turns anchor and axes into one frame per side, relative to the actor poses. Both sides receive
// the same world rotation jr, so the pose at this moment becomes the joint's zero rotation, from
// which angular limits and targets are measured.
void PhysicsImpl::ComputeFrames(ConfigurableJoint* j, bool keepConnected) {
    Rigidbody* own = j->ownBody_;
    Rigidbody* other = j->otherBody_;
    Vector3 oPos;
    Quaternion oRot;
    ActorPose(own, oPos, oRot);
    Quaternion jr = j->worldSpace_ ? BasisRotation(j->axis_, j->secondaryAxis_)
                                   : (oRot * BasisRotation(j->axis_, j->secondaryAxis_)).normalized();
    // The anchor through the transform (scale included), expressed against the simulated pose.
    const Transform* t = own->transform();
    Vector3 anchorWorld = oPos + oRot * Vector3::Scale(j->anchor_, t->lossyScale());
    Quaternion invO = Quaternion::Inverse(oRot);
    j->frameOwnPos_ = invO * (anchorWorld - oPos);
    j->frameOwnRot_ = (invO * jr).normalized();

    Vector3 pPos;
    Quaternion pRot;
    if (other) ActorPose(other, pPos, pRot);
    Vector3 connectedWorld;
    if (keepConnected && j->framesValid_) {
        // Takes the stored point out to world space, and the code below brings it back, so the
        // connected anchor stays put while its rotation is renewed.
        connectedWorld = pPos + pRot * j->frameOtherPos_;
    } else if (j->autoConnectedAnchor_) {
        connectedWorld = anchorWorld;
        // Written back so that the component holds the anchor in use, in the connected object's
        // local space or in world space when there is none.
        j->connectedAnchor_ = other ? other->transform()->InverseTransformPoint(anchorWorld) : anchorWorld;
    } else {
        connectedWorld = other ? other->transform()->TransformPoint(j->connectedAnchor_) : j->connectedAnchor_;
    }
    Quaternion invP = Quaternion::Inverse(pRot);
    j->frameOtherPos_ = invP * (connectedWorld - pPos);
    j->frameOtherRot_ = (invP * jr).normalized();
    j->framesValid_ = true;
    j->needsFrame_ = 0;
}

// Hands the stored frames to a constraint that already exists, in the A and B order BuildJoint
// gave it, without a rebuild.
void PhysicsImpl::PushFrames(ConfigurableJoint* j) {
    if (!j->constraint_) return;
    btTransform own = FrameInCom(j->ownBody_, j->frameOwnPos_, j->frameOwnRot_);
    btTransform other = FrameInCom(j->otherBody_, j->frameOtherPos_, j->frameOtherRot_);
    if (j->swap_) j->constraint_->setFrames(other, own);
    else j->constraint_->setFrames(own, other);
}

// Compares a snapshot of the settings with the last one applied. If nothing changed it returns, if
// only targets changed it stores them and wakes the bodies, and otherwise it sets all limits again
// and adds or removes the drive constraint.
void PhysicsImpl::ApplyJointSettings(ConfigurableJoint* j) {
    ConfigurableJoint::Applied now{{j->xMotion, j->yMotion, j->zMotion, j->angularXMotion, j->angularYMotion,
                                    j->angularZMotion},
                                   {j->linearLimit, j->lowAngularXLimit, j->highAngularXLimit, j->angularYLimit,
                                    j->angularZLimit},
                                   {j->linearLimitSpring, j->angularXLimitSpring, j->angularYZLimitSpring},
                                   {j->xDrive, j->yDrive, j->zDrive, j->angularXDrive, j->angularYZDrive, j->slerpDrive},
                                   j->rotationDriveMode,
                                   j->targetPosition,
                                   j->targetVelocity,
                                   j->targetAngularVelocity,
                                   j->targetRotation};
    // Bit for bit: a setting that is NaN counts as unchanged while it stays the same.
    constexpr size_t kTargets = offsetof(ConfigurableJoint::Applied, targetPosition);
    const auto* fresh = reinterpret_cast<const unsigned char*>(&now);
    const auto* last = reinterpret_cast<const unsigned char*>(&j->applied_);
    // The comparison splits at targetPosition, so in Applied the fields that affect limits or the
    // existence of drives must come before it and pure targets after it.
    if (j->appliedValid_ && std::memcmp(fresh, last, kTargets) == 0) {
        if (std::memcmp(fresh + kTargets, last + kTargets, sizeof now - kTargets) == 0) return;
        // New targets only: the drive rows read them at every step; they wake the bodies.
        j->applied_ = now;
        Wake(j->ownBody_);
        if (j->otherBody_) Wake(j->otherBody_);
        return;
    }
    j->applied_ = now;
    j->appliedValid_ = true;
    const ConfigurableJointMotion* m = now.motion;

    // The drive rows exist only while some drive or soft limit can act.
    bool drives = false;
    // Axes 0 to 2 are linear, 3 is angular X, and 4 and 5 share the YZ drive; in Slerp mode the
    // three angular axes all use drives[5]. These tests have to match those in CollectDriveRows,
    // or active rows would have no constraint to carry them.
    for (int i = 0; i < 6; ++i) {
        const JointDrive& d = i < 3 ? now.drives[i]
                                    : (now.mode == RotationDriveMode::Slerp ? now.drives[5] : now.drives[i == 3 ? 3 : 4]);
        drives |= m[i] != ConfigurableJointMotion::Locked && (d.positionSpring > 0 || d.positionDamper > 0);
    }
    for (int i = 0; i < 3; ++i) drives |= m[i] == ConfigurableJointMotion::Limited && now.springs[0].spring > 0;
    drives |= m[3] == ConfigurableJointMotion::Limited && now.springs[1].spring > 0;
    drives |= (m[4] == ConfigurableJointMotion::Limited || m[5] == ConfigurableJointMotion::Limited) &&
              now.springs[2].spring > 0;
    if (drives && !j->drives_) {
        j->drives_ = std::make_unique<JointDrives>(j->constraint_->getRigidBodyA(), j->constraint_->getRigidBodyB(), j);
        // Passing false leaves collisions between the bodies alone; the main constraint decides
        // that.
        world_->addConstraint(j->drives_.get(), false);
    } else if (!drives && j->drives_) {
        world_->removeConstraint(j->drives_.get());
        j->drives_.reset();
    }
    btGeneric6DofSpring2Constraint* c = j->constraint_.get();
    const float d2r = Mathf::Deg2Rad;
    // A limited axis with a spring is left free here, because its soft row does the work and a
    // hard stop at the same place would block it.
    for (int i = 0; i < 3; ++i) {
        if (m[i] == ConfigurableJointMotion::Locked) {
            c->setLimit(i, 0, 0);
        } else if (m[i] == ConfigurableJointMotion::Limited && !(j->linearLimitSpring.spring > 0)) {
            float l = std::max(0.0f, j->linearLimit.limit);
            c->setLimit(i, -l, l);
            c->setBounce(i, j->linearLimit.bounciness);
        } else {
            c->setLimit(i, 1, -1);  // lower above upper: free
        }
    }
    // Bullet numbers the angular axes 3 to 5 and takes radians, so a limit of 90 degrees is set as
    // 1.571.
    auto angular = [&](int i, float lo, float hi, float bounce, float spring) {
        ConfigurableJointMotion mm = m[3 + i];
        if (mm == ConfigurableJointMotion::Locked) {
            c->setLimit(3 + i, 0, 0);
        } else if (mm == ConfigurableJointMotion::Limited && !(spring > 0)) {
            c->setLimit(3 + i, lo * d2r, hi * d2r);
            c->setBounce(3 + i, bounce);
        } else {
            c->setLimit(3 + i, 1, -1);
        }
    };
    // Bullet keeps one bounce value per axis, so the X axis takes the larger of its two ends.
    angular(0, j->lowAngularXLimit.limit, j->highAngularXLimit.limit,
            std::max(j->lowAngularXLimit.bounciness, j->highAngularXLimit.bounciness), j->angularXLimitSpring.spring);
    angular(1, -j->angularYLimit.limit, j->angularYLimit.limit, j->angularYLimit.bounciness,
            j->angularYZLimitSpring.spring);
    angular(2, -j->angularZLimit.limit, j->angularZLimit.limit, j->angularZLimit.bounciness,
            j->angularYZLimitSpring.spring);
    // Resting bodies have to wake, or new limits would have no effect until something else moved
    // them.
    Wake(j->ownBody_);
    if (j->otherBody_) Wake(j->otherBody_);
}

// Corrects drift on locked axes by moving one body's pose directly, leaving its velocity as it is.
// The joint's own body moves unless it is kinematic, then the connected one; with neither free to
// move, nothing happens.
void PhysicsImpl::ProjectJoint(ConfigurableJoint* j) {
    Rigidbody* moved = j->ownBody_;
    bool movedIsA = !j->swap_;
    if (moved->isKinematic_) {
        if (!j->otherBody_ || j->otherBody_->isKinematic_) return;
        moved = j->otherBody_;
        movedIsA = !movedIsA;
    }
    btTransform fa, fb;
    JointWorldFrames(j, fa, fb);
    btTransform x = moved->body_->getWorldTransform();
    bool changed = false;

    const ConfigurableJointMotion lin[3] = {j->xMotion, j->yMotion, j->zMotion};
    btVector3 e(0, 0, 0);  // from A's anchor to B's, along locked axes
    for (int i = 0; i < 3; ++i)
        if (lin[i] == ConfigurableJointMotion::Locked) {
            btVector3 n = fa.getBasis().getColumn(i);
            e += n * (fb.getOrigin() - fa.getOrigin()).dot(n);
        }
    float len = e.length();
    if (len > j->projectionDistance && len > 0) {
        // Corrects just the part beyond the tolerance: an error of 0.05 m with a
        // projectionDistance of 0.01 moves the body by 0.04. A moves towards B's anchor, and B
        // moves the opposite way.
        btVector3 corr = e * (1.0f - j->projectionDistance / len);
        x.setOrigin(x.getOrigin() + (movedIsA ? corr : -corr));
        changed = true;
    }
    // Rotation is corrected only when the three angular axes are all locked, since delta covers
    // the whole rotation and would also undo motion on a free axis.
    if (j->angularXMotion == ConfigurableJointMotion::Locked && j->angularYMotion == ConfigurableJointMotion::Locked &&
        j->angularZMotion == ConfigurableJointMotion::Locked) {
        btQuaternion qa = fa.getRotation(), qb = fb.getRotation();
        btQuaternion delta = movedIsA ? qb * qa.inverse() : qa * qb.inverse();  // world rotation that aligns
        delta.normalize();
        if (delta.w() < 0) delta = -delta;
        float angle = 2.0f * std::acos(std::min(1.0f, delta.w()));
        float limit = j->projectionAngle * Mathf::Deg2Rad;
        if (angle > limit && angle > 0) {
            // Turns by the excess alone: 10 degrees off with a limit of 4 gives a fraction of 1 -
            // 0.4 = 0.6, so 6 degrees are corrected and 4 remain.
            btQuaternion part = btQuaternion::getIdentity().slerp(delta, 1.0f - limit / angle);
            btVector3 pivot = movedIsA ? fa.getOrigin() : fb.getOrigin();
            x.setOrigin(pivot + quatRotate(part, x.getOrigin() - pivot));
            x.setRotation((part * x.getRotation()).normalized());
            changed = true;
        }
    }
    if (changed) {
        moved->body_->setWorldTransform(x);
        // Bullet interpolates from a separate transform, which would otherwise still hold the pose
        // from before the correction.
        moved->body_->setInterpolationWorldTransform(x);
    }
}

}  // namespace detail
}  // namespace engine
