#include "engine/physics/ConfigurableJoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
void ConfigurableJoint::setConnectedBody(Rigidbody* body) {
    connected_ = body;
    connectedSet_ = body != nullptr;
    framesValid_ = false;
    needsBuild_ = true;
    needsFrame_ = 2;
    if (world_) world_->impl().MarkStructure();
}
void ConfigurableJoint::FrameChanged() {
    if (world_) world_->impl().MarkStructure();
}
void ConfigurableJoint::setAnchor(Vector3 a) {
    if (!a.IsFinite()) return;
    anchor_ = a;
    needsFrame_ = 2;
    FrameChanged();
}
void ConfigurableJoint::setConnectedAnchor(Vector3 a) {
    if (!a.IsFinite()) return;
    connectedAnchor_ = a;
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
    needsBuild_ = true;
    FrameChanged();
}
void ConfigurableJoint::setEnableCollision(bool v) {
    if (enableCollision_ == v) return;
    enableCollision_ = v;
    needsBuild_ = true;
    FrameChanged();
}

bool ConfigurableJoint::active() const { return constraint_ != nullptr; }

float ConfigurableJoint::anchorSeparation() const {
    if (!constraint_) return 0;
    btTransform fa, fb;
    world_->impl().JointWorldFrames(this, fa, fb);
    return (fb.getOrigin() - fa.getOrigin()).length();
}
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

btRigidBody& PhysicsImpl::BodyOrFixed(Rigidbody* rb) const {
    return rb && rb->body_ ? *rb->body_ : btTypedConstraint::getFixedBody();
}

btTransform PhysicsImpl::FrameInCom(const Rigidbody* rb, Vector3 pos, Quaternion rot) {
    return btTransform(ToBt(rot), ToBt(rb ? pos - rb->com_ : pos));
}

void PhysicsImpl::JointWorldFrames(const ConfigurableJoint* j, btTransform& fa, btTransform& fb) const {
    const btGeneric6DofSpring2Constraint* c = j->constraint_.get();
    fa = c->getRigidBodyA().getWorldTransform() * c->getFrameOffsetA();
    fb = c->getRigidBodyB().getWorldTransform() * c->getFrameOffsetB();
}

void PhysicsImpl::DestroyJoint(ConfigurableJoint* j) {
    if (!j->constraint_) return;
    world_->removeConstraint(j->constraint_.get());
    if (j->ownBody_) std::erase(j->ownBody_->joints_, j);
    if (j->otherBody_) std::erase(j->otherBody_->joints_, j);
    j->constraint_.reset();
    j->ownBody_ = j->otherBody_ = nullptr;
}

void PhysicsImpl::BuildJoint(ConfigurableJoint* j) {
    j->needsBuild_ = false;
    DestroyJoint(j);
    Rigidbody* own = j->GetComponent<Rigidbody>();
    if (!own) {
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
    if (!j->framesValid_ || j->needsFrame_) ComputeFrames(j, j->needsFrame_ == 1 && j->framesValid_);

    Rigidbody* a = j->swap_ ? other : own;
    Rigidbody* b = j->swap_ ? own : other;
    btTransform fa = j->swap_ ? FrameInCom(other, j->frameOtherPos_, j->frameOtherRot_)
                              : FrameInCom(own, j->frameOwnPos_, j->frameOwnRot_);
    btTransform fb = j->swap_ ? FrameInCom(own, j->frameOwnPos_, j->frameOwnRot_)
                              : FrameInCom(other, j->frameOtherPos_, j->frameOtherRot_);
    j->constraint_ = std::make_unique<btGeneric6DofSpring2Constraint>(BodyOrFixed(a), BodyOrFixed(b), fa, fb, RO_XYZ);
    for (int axis = 0; axis < 6; ++axis) j->constraint_->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    j->appliedHash_ = 0;
    ApplyJointSettings(j);
    world_->addConstraint(j->constraint_.get(), !j->enableCollision_);
    own->joints_.push_back(j);
    if (other) other->joints_.push_back(j);
    Wake(own);
    if (other) Wake(other);
}

static Quaternion BasisRotation(Vector3 x, Vector3 y) {
    x = x.normalized();
    if (x.sqrMagnitude() < 0.5f) x = Vector3::right();
    Vector3 z = Vector3::Cross(x, y).normalized();
    if (z.sqrMagnitude() < 0.5f) {
        z = Vector3::Cross(x, Vector3::up()).normalized();
        if (z.sqrMagnitude() < 0.5f) z = Vector3::Cross(x, Vector3::forward()).normalized();
    }
    y = Vector3::Cross(z, x);
    btMatrix3x3 m(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    btQuaternion q;
    m.getRotation(q);
    return FromBt(q.normalized());
}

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
        connectedWorld = pPos + pRot * j->frameOtherPos_;
    } else if (j->autoConnectedAnchor_) {
        connectedWorld = anchorWorld;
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

void PhysicsImpl::PushFrames(ConfigurableJoint* j) {
    if (!j->constraint_) return;
    btTransform own = FrameInCom(j->ownBody_, j->frameOwnPos_, j->frameOwnRot_);
    btTransform other = FrameInCom(j->otherBody_, j->frameOtherPos_, j->frameOtherRot_);
    if (j->swap_) j->constraint_->setFrames(other, own);
    else j->constraint_->setFrames(own, other);
}

static uint64_t HashBytes(uint64_t h, const void* p, size_t n) {
    auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    return h;
}

void PhysicsImpl::ApplyJointSettings(ConfigurableJoint* j) {
    uint64_t h = 1469598103934665603ull;
    ConfigurableJointMotion m[6] = {j->xMotion,        j->yMotion,        j->zMotion,
                                    j->angularXMotion, j->angularYMotion, j->angularZMotion};
    h = HashBytes(h, m, sizeof m);
    float f[] = {j->linearLimit.limit,      j->linearLimit.bounciness,      j->linearLimitSpring.spring,
                 j->lowAngularXLimit.limit, j->lowAngularXLimit.bounciness, j->highAngularXLimit.limit,
                 j->highAngularXLimit.bounciness, j->angularXLimitSpring.spring, j->angularYLimit.limit,
                 j->angularYLimit.bounciness, j->angularZLimit.limit,    j->angularZLimit.bounciness,
                 j->angularYZLimitSpring.spring};
    h = HashBytes(h, f, sizeof f);
    if (h == j->appliedHash_) return;
    j->appliedHash_ = h;
    btGeneric6DofSpring2Constraint* c = j->constraint_.get();
    const float d2r = Mathf::Deg2Rad;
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
    angular(0, j->lowAngularXLimit.limit, j->highAngularXLimit.limit,
            std::max(j->lowAngularXLimit.bounciness, j->highAngularXLimit.bounciness), j->angularXLimitSpring.spring);
    angular(1, -j->angularYLimit.limit, j->angularYLimit.limit, j->angularYLimit.bounciness,
            j->angularYZLimitSpring.spring);
    angular(2, -j->angularZLimit.limit, j->angularZLimit.limit, j->angularZLimit.bounciness,
            j->angularYZLimitSpring.spring);
    Wake(j->ownBody_);
    if (j->otherBody_) Wake(j->otherBody_);
}

// An implicit spring-damper along one degree of freedom: the impulse λ that makes the force
// -k (x + h v') - c (v' - vt) act with the velocity v' reached after it (v' = v + K λ).
static float SpringImpulse(float x, float v, float vt, float k, float c, float K, float h, float maxForce) {
    if (!(K > 0)) return 0;
    float lambda = h * (-k * x - (k * h + c) * v + c * vt) / (1.0f + h * (k * h + c) * K);
    float cap = maxForce * h;
    return Mathf::Clamp(lambda, -cap, cap);
}

void PhysicsImpl::DriveJoint(ConfigurableJoint* j, float h) {
    btGeneric6DofSpring2Constraint* c = j->constraint_.get();
    btRigidBody& A = c->getRigidBodyA();
    btRigidBody& B = c->getRigidBodyB();
    if (!A.isActive() && !B.isActive()) return;
    if (A.getInvMass() == 0 && B.getInvMass() == 0) return;

    const ConfigurableJointMotion lin[3] = {j->xMotion, j->yMotion, j->zMotion};
    const JointDrive* ld[3] = {&j->xDrive, &j->yDrive, &j->zDrive};
    bool softLinear = j->linearLimitSpring.spring > 0;
    bool anyLinear = softLinear;
    for (int i = 0; i < 3; ++i)
        anyLinear |= lin[i] != ConfigurableJointMotion::Locked &&
                     (ld[i]->positionSpring > 0 || ld[i]->positionDamper > 0);

    const ConfigurableJointMotion ang[3] = {j->angularXMotion, j->angularYMotion, j->angularZMotion};
    bool slerp = j->rotationDriveMode == RotationDriveMode::Slerp;
    const JointDrive* ad[3] = {slerp ? &j->slerpDrive : &j->angularXDrive,
                               slerp ? &j->slerpDrive : &j->angularYZDrive,
                               slerp ? &j->slerpDrive : &j->angularYZDrive};
    bool anyAngularDrive = false;
    for (int i = 0; i < 3; ++i)
        anyAngularDrive |= ang[i] != ConfigurableJointMotion::Locked &&
                           (ad[i]->positionSpring > 0 || ad[i]->positionDamper > 0);
    bool softAngular = (ang[0] == ConfigurableJointMotion::Limited && j->angularXLimitSpring.spring > 0) ||
                       ((ang[1] == ConfigurableJointMotion::Limited || ang[2] == ConfigurableJointMotion::Limited) &&
                        j->angularYZLimitSpring.spring > 0);
    if (!anyLinear && !anyAngularDrive && !softAngular) return;

    btTransform fa, fb;
    JointWorldFrames(j, fa, fb);
    const btVector3 oa = fa.getOrigin(), ob = fb.getOrigin();
    bool applied = false;

    auto linearRow = [&](const btVector3& n, float x, float vt, float k, float d, float maxF, int inwardSign) {
        btVector3 ra = oa - A.getCenterOfMassPosition(), rb = ob - B.getCenterOfMassPosition();
        float v = (B.getVelocityInLocalPoint(rb) - A.getVelocityInLocalPoint(ra)).dot(n);
        float K = A.computeImpulseDenominator(oa, n) + B.computeImpulseDenominator(ob, n);
        float l = SpringImpulse(x, v, vt, k, d, K, h, maxF);
        if (inwardSign != 0 && l * inwardSign > 0) l = 0;  // a soft limit only pulls back
        if (l == 0) return;
        B.applyImpulse(n * l, rb);
        A.applyImpulse(-n * l, ra);
        applied = true;
    };
    if (anyLinear) {
        for (int i = 0; i < 3; ++i) {
            if (lin[i] == ConfigurableJointMotion::Locked) continue;
            btVector3 n = fa.getBasis().getColumn(i);
            float x = (ob - oa).dot(n);
            const JointDrive& d = *ld[i];
            if (d.positionSpring > 0 || d.positionDamper > 0)
                linearRow(n, x - j->targetPosition[i], j->targetVelocity[i], d.positionSpring, d.positionDamper,
                          d.maximumForce, 0);
            if (softLinear && lin[i] == ConfigurableJointMotion::Limited) {
                float l = std::max(0.0f, j->linearLimit.limit);
                if (x > l) linearRow(n, x - l, 0, j->linearLimitSpring.spring, j->linearLimitSpring.damper, 3.4e38f, 1);
                else if (x < -l)
                    linearRow(n, x + l, 0, j->linearLimitSpring.spring, j->linearLimitSpring.damper, 3.4e38f, -1);
            }
        }
    }

    auto angularRow = [&](const btVector3& n, float x, float vt, float k, float d, float maxF, int inwardSign) {
        float v = (B.getAngularVelocity() - A.getAngularVelocity()).dot(n);
        float K = A.computeAngularImpulseDenominator(n) + B.computeAngularImpulseDenominator(n);
        float l = SpringImpulse(x, v, vt, k, d, K, h, maxF);
        if (inwardSign != 0 && l * inwardSign > 0) l = 0;
        if (l == 0) return;
        B.applyTorqueImpulse(n * l);
        A.applyTorqueImpulse(-n * l);
        applied = true;
    };
    if (anyAngularDrive || softAngular) {
        btQuaternion rel = (fa.getRotation().inverse() * fb.getRotation()).normalized();
        if (anyAngularDrive) {
            // The rotation still needed, in the A frame, as an axis-angle vector.
            btQuaternion target = ToBt(j->targetRotation.normalized());
            btQuaternion e = (target * rel.inverse()).normalized();
            if (e.w() < 0) e = -e;
            float s = std::sqrt(std::max(0.0f, 1.0f - e.w() * e.w()));
            float angle = 2.0f * std::acos(std::min(1.0f, e.w()));
            btVector3 theta = s > 1e-6f ? btVector3(e.x(), e.y(), e.z()) * (angle / s) : btVector3(0, 0, 0);
            for (int i = 0; i < 3; ++i) {
                if (ang[i] == ConfigurableJointMotion::Locked) continue;
                const JointDrive& d = *ad[i];
                if (!(d.positionSpring > 0 || d.positionDamper > 0)) continue;
                angularRow(fa.getBasis().getColumn(i), -theta[i], j->targetAngularVelocity[i], d.positionSpring,
                           d.positionDamper, d.maximumForce, 0);
            }
        }
        if (softAngular) {
            btVector3 euler;
            btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(rel), euler);
            const float d2r = Mathf::Deg2Rad;
            float lo[3] = {j->lowAngularXLimit.limit * d2r, -j->angularYLimit.limit * d2r,
                           -j->angularZLimit.limit * d2r};
            float hi[3] = {j->highAngularXLimit.limit * d2r, j->angularYLimit.limit * d2r,
                           j->angularZLimit.limit * d2r};
            for (int i = 0; i < 3; ++i) {
                if (ang[i] != ConfigurableJointMotion::Limited) continue;
                const SoftJointLimitSpring& sp = i == 0 ? j->angularXLimitSpring : j->angularYZLimitSpring;
                if (!(sp.spring > 0)) continue;
                btVector3 n = fa.getBasis().getColumn(i);
                if (euler[i] > hi[i]) angularRow(n, euler[i] - hi[i], 0, sp.spring, sp.damper, 3.4e38f, 1);
                else if (euler[i] < lo[i]) angularRow(n, euler[i] - lo[i], 0, sp.spring, sp.damper, 3.4e38f, -1);
            }
        }
    }
    if (applied) {
        if (j->ownBody_) Wake(j->ownBody_);
        if (j->otherBody_) Wake(j->otherBody_);
    }
}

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
        btVector3 corr = e * (1.0f - j->projectionDistance / len);
        x.setOrigin(x.getOrigin() + (movedIsA ? corr : -corr));
        changed = true;
    }
    if (j->angularXMotion == ConfigurableJointMotion::Locked && j->angularYMotion == ConfigurableJointMotion::Locked &&
        j->angularZMotion == ConfigurableJointMotion::Locked) {
        btQuaternion qa = fa.getRotation(), qb = fb.getRotation();
        btQuaternion delta = movedIsA ? qb * qa.inverse() : qa * qb.inverse();  // world rotation that aligns
        delta.normalize();
        if (delta.w() < 0) delta = -delta;
        float angle = 2.0f * std::acos(std::min(1.0f, delta.w()));
        float limit = j->projectionAngle * Mathf::Deg2Rad;
        if (angle > limit && angle > 0) {
            btQuaternion part = btQuaternion::getIdentity().slerp(delta, 1.0f - limit / angle);
            btVector3 pivot = movedIsA ? fa.getOrigin() : fb.getOrigin();
            x.setOrigin(pivot + quatRotate(part, x.getOrigin() - pivot));
            x.setRotation((part * x.getRotation()).normalized());
            changed = true;
        }
    }
    if (changed) {
        moved->body_->setWorldTransform(x);
        moved->body_->setInterpolationWorldTransform(x);
    }
}

}  // namespace detail
}  // namespace engine
