/*
 * Turns an object so that a chosen local axis points at the weighted position of its sources.
 * Evaluate builds a world-space goal rotation, applies the kept offset and the angle limits, then
 * converts it to local space, filters it by axis and blends it in by weight. Once there is an
 * object, each exit goes through pose_.End, pairing the Begin at the top.
 */
#include "engine/rig/MultiAimConstraint.h"

namespace engine {

void MultiAimConstraint::Evaluate() {
    Transform* obj = constrainedObject.get();
    pose_.Begin(obj);
    if (!obj) {
        ErrorOnce("multi-aim constraint has no constrained object");
        return;
    }
    auto done = [&] { pose_.End(obj); };
    Vector3 aim = aimAxis.normalized();
    if (aim.sqrMagnitude() == 0.0f || !aim.IsFinite()) {
        ErrorOnce("multi-aim constraint has a zero aim axis");
        return done();
    }
    std::vector<NormalisedSource> active = NormaliseSources(sources);
    if (active.empty()) return done();
    ClearError();

    Vector3 point;
    // Sources at x = 0 and x = 4 with weights 0.75 and 0.25 give a point at x = 1.
    for (const NormalisedSource& s : active) point += s.transform->position() * s.weight;
    Vector3 dir = point - obj->position();
    if (dir.sqrMagnitude() < 1e-10f) return done();  // the sources sit on the object: no direction
    dir = dir.normalized();

    Quaternion current = obj->rotation();
    // The rotation to aim from: the incoming one, less the offset it is to keep.
    Quaternion base = maintainOffset && offsetTaken_ ? current * Quaternion::Inverse(offset_) : current;

    Vector3 worldUp = Vector3::up();
    if (worldUpType == WorldUpType::Vector) worldUp = worldUpVector;
    if (worldUpType == WorldUpType::ObjectUp) worldUp = worldUpObject ? worldUpObject->up() : Vector3::up();
    Vector3 up = upAxis.normalized();

    Quaternion aimed;
    // Two nearly parallel vectors cannot fix a roll, so both pairs are tested; otherwise the
    // shortest turn in the else branch is used, which needs no up vector.
    bool useUp = worldUpType != WorldUpType::None && Vector3::Cross(aim, up).sqrMagnitude() > 1e-6f &&
                 Vector3::Cross(dir, worldUp).sqrMagnitude() > 1e-6f;
    if (useUp) {
        // Object axes to a frame with aim as forward and up as up, then that frame onto the goal.
        Quaternion axesFrame = Quaternion::LookRotation(aim, up);
        aimed = Quaternion::LookRotation(dir, worldUp) * Quaternion::Inverse(axesFrame);
    } else {
        aimed = Quaternion::FromToRotation(base * aim, dir) * base;
    }

    if (maintainOffset && !offsetTaken_) {
        // In the frame that takes the offset, aimed * offset_ equals current, so the object does
        // not jump. Switching maintainOffset off forgets the offset, and switching it on again
        // takes a new one.
        offset_ = Quaternion::Inverse(aimed) * current;
        offsetTaken_ = true;
    }
    if (!maintainOffset) offsetTaken_ = false;
    Quaternion goal = maintainOffset ? aimed * offset_ : aimed;

    // Limit how far the aim turns away from the incoming aim direction.
    float lo = Mathf::Max(-180.0f, Mathf::Min(minLimit, maxLimit));
    float hi = Mathf::Min(180.0f, Mathf::Max(minLimit, maxLimit));
    float angle = 0.0f;
    Vector3 axis;
    (goal * Quaternion::Inverse(current)).ToAngleAxis(angle, axis);
    // Brings the angle into -180 to 180, so 270 becomes -90, the shorter way round.
    if (angle > 180.0f) angle -= 360.0f;
    // The size of the turn is clamped and its sign put back below: with limits -60 and 60, a turn
    // of -90 becomes -60 about the same axis.
    float limited = Mathf::Clamp(Mathf::Abs(angle), Mathf::Max(lo, 0.0f), hi);
    if (Mathf::Abs(angle) > 1e-4f && limited != Mathf::Abs(angle))
        goal = Quaternion::AngleAxis(limited * Mathf::Sign(angle), axis) * current;

    Transform* parent = obj->parent();
    Quaternion local = parent ? Quaternion::Inverse(parent->rotation()) * goal : goal;
    Quaternion curLocal = obj->localRotation();
    if (!rotationAxes.all()) {
        Vector3 e = local.eulerAngles(), ce = curLocal.eulerAngles();
        // Axes that are switched off keep their incoming local Euler angle.
        for (int i = 0; i < 3; ++i)
            if (!rotationAxes[i]) e[i] = ce[i];
        local = Quaternion::Euler(e);
    }
    obj->setLocalRotation(Quaternion::Slerp(curLocal, local, clampedWeight()));
    done();
}

}  // namespace engine
