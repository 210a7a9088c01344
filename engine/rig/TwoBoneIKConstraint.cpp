#include "engine/rig/TwoBoneIKConstraint.h"

namespace engine {

namespace {

constexpr float kMinLength = 1e-4f;  // m: shorter bones or distances count as degenerate

// Interior angle (radians) opposite the side `opposite` in a triangle with sides a, b.
float TriangleAngle(float opposite, float a, float b) {
    float c = (a * a + b * b - opposite * opposite) / (2.0f * a * b);
    return Mathf::Acos(Mathf::Clamp(c, -1.0f, 1.0f));
}

bool Finite(Vector3 v) {
    return v.IsFinite();
}

}  // namespace

void TwoBoneIKConstraint::Evaluate() {
    Transform* a = root.get();
    Transform* b = mid.get();
    Transform* c = tip.get();
    Transform* t = target.get();
    rootPose_.Begin(a);
    midPose_.Begin(b);
    tipPose_.Begin(c);
    auto finish = [&] {
        rootPose_.End(a);
        midPose_.End(b);
        tipPose_.End(c);
    };
    if (!a || !b || !c || !t) {
        ErrorOnce("two-bone IK needs root, mid, tip and target");
        return finish();
    }
    if (!b->IsChildOf(a) || !c->IsChildOf(b) || b == a || c == b) {
        ErrorOnce("two-bone IK needs mid below root and tip below mid");
        return finish();
    }

    Vector3 aPos = a->position(), bPos = b->position(), cPos = c->position();
    Vector3 targetPos = t->position();
    Quaternion targetRot = t->rotation();
    float abLen = (bPos - aPos).magnitude();
    float bcLen = (cPos - bPos).magnitude();
    if (!Finite(aPos) || !Finite(bPos) || !Finite(cPos) || !Finite(targetPos) || !targetRot.IsFinite()) {
        ErrorOnce("two-bone IK input is not finite");
        return finish();
    }
    if (abLen < kMinLength || bcLen < kMinLength) {
        ErrorOnce("two-bone IK has a zero-length bone");
        return finish();
    }

    if (!offsetsTaken_) {
        positionOffset_ = maintainTargetPositionOffset ? cPos - targetPos : Vector3::zero();
        rotationOffset_ = maintainTargetRotationOffset ? Quaternion::Inverse(targetRot) * c->rotation()
                                                       : Quaternion::identity();
        offsetsTaken_ = true;
    }

    float w = clampedWeight();
    auto weight01 = [](float v) { return Mathf::IsFinite(v) ? Mathf::Clamp01(v) : 0.0f; };
    float posWeight = weight01(targetPositionWeight) * w;
    float rotWeight = weight01(targetRotationWeight) * w;
    if (posWeight <= 0.0f && rotWeight <= 0.0f) {
        ClearError();
        return finish();
    }

    Vector3 goal = Vector3::Lerp(cPos, targetPos + positionOffset_, posWeight);
    Quaternion goalRot = Quaternion::Slerp(c->rotation(), targetRot * rotationOffset_, rotWeight);
    Transform* h = hint.get();

    Vector3 ab = bPos - aPos, bc = cPos - bPos, ac = cPos - aPos, at = goal - aPos;
    float acLen = ac.magnitude(), atLen = at.magnitude();
    if (atLen < kMinLength || acLen < kMinLength) {
        ErrorOnce("two-bone IK target or tip lies on the root");
        return finish();
    }
    ClearError();

    // Open or close the mid joint so that the root-tip distance matches the root-goal distance.
    float oldAngle = TriangleAngle(acLen, abLen, bcLen);
    float newAngle = TriangleAngle(atLen, abLen, bcLen);
    Vector3 axis = Vector3::Cross(ab, bc);
    if (axis.sqrMagnitude() < 1e-10f && h) axis = Vector3::Cross(h->position() - aPos, bc);
    if (axis.sqrMagnitude() < 1e-10f) axis = Vector3::Cross(at, bc);
    if (axis.sqrMagnitude() < 1e-10f) axis = Vector3::Cross(Vector3::up(), bc);
    if (axis.sqrMagnitude() < 1e-10f) axis = Vector3::Cross(Vector3::right(), bc);
    axis = axis.normalized();
    // Turning bc about ab × bc by a positive angle moves it away from ab and closes the joint.
    Quaternion bend = Quaternion::AngleAxis((oldAngle - newAngle) * Mathf::Rad2Deg, axis);
    b->setRotation(bend * b->rotation());

    // Swing the whole chain so the tip lies on the line to the goal.
    cPos = c->position();
    a->setRotation(Quaternion::FromToRotation(cPos - aPos, at) * a->rotation());

    // Roll the chain about the root-goal line so the mid lies on the hint's side.
    if (h) {
        bPos = b->position();
        cPos = c->position();
        ac = cPos - aPos;
        float acSq = ac.sqrMagnitude();
        if (acSq > 1e-10f) {
            Vector3 acDir = ac / Mathf::Sqrt(acSq);
            Vector3 abProj = Vector3::ProjectOnPlane(bPos - aPos, acDir);
            Vector3 ahProj = Vector3::ProjectOnPlane(h->position() - aPos, acDir);
            float reach = abLen + bcLen;
            if (abProj.sqrMagnitude() > reach * reach * 1e-6f && ahProj.sqrMagnitude() > 1e-10f) {
                // About the root-goal line itself, also when the mid starts on the opposite side.
                float roll = Vector3::SignedAngle(abProj, ahProj, acDir) * w;
                a->setRotation(Quaternion::AngleAxis(roll, acDir) * a->rotation());
            }
        }
    }

    c->setRotation(goalRot);
    finish();
}

}  // namespace engine
