#include "engine/rig/MultiParentConstraint.h"

namespace engine {

void MultiParentConstraint::Evaluate() {
    Transform* obj = constrainedObject.get();
    pose_.Begin(obj);
    if (!obj) {
        ErrorOnce("multi-parent constraint has no constrained object");
        return;
    }
    auto done = [&] { pose_.End(obj); };
    std::vector<NormalisedSource> active = NormaliseSources(sources);
    if (active.empty()) return done();
    ClearError();

    if (maintainOffset && !offsetsTaken_) {
        // Every source that is set counts, also those at weight 0 now, so raising a weight later
        // does not make the object jump.
        offsets_.clear();
        for (const WeightedTransform& s : sources) {
            Transform* src = s.transform.get();
            if (!src) continue;
            Quaternion inv = Quaternion::Inverse(src->rotation());
            offsets_.push_back({src, inv * (obj->position() - src->position()), inv * obj->rotation()});
        }
        offsetsTaken_ = true;
    }
    if (!maintainOffset) offsetsTaken_ = false;

    Vector3 position;
    Quaternion rotation;
    float accumulated = 0.0f;
    for (size_t i = 0; i < active.size(); ++i) {
        Transform* src = active[i].transform;
        Vector3 p = src->position();
        Quaternion r = src->rotation();
        if (maintainOffset) {
            for (const Offset& o : offsets_) {
                if (o.source != src) continue;
                p = p + r * o.position;
                r = r * o.rotation;
                break;
            }
        }
        float w = active[i].weight;
        position += p * w;
        // Running slerp: each source pulls the blend of those before it by its share of the
        // weight so far (exact for two sources, and independent of quaternion signs).
        accumulated += w;
        rotation = i == 0 ? r : Quaternion::Slerp(rotation, r, w / accumulated);
    }

    // Into the parent's space, where the masks and the blend with the incoming pose apply.
    Transform* parent = obj->parent();
    Vector3 localPos = parent ? parent->InverseTransformPoint(position) : position;
    Quaternion localRot = parent ? Quaternion::Inverse(parent->rotation()) * rotation : rotation;
    Vector3 curPos = obj->localPosition();
    Quaternion curRot = obj->localRotation();
    for (int axis = 0; axis < 3; ++axis)
        if (!positionAxes[axis]) localPos[axis] = curPos[axis];
    if (!rotationAxes.all()) {
        Vector3 e = localRot.eulerAngles(), ce = curRot.eulerAngles();
        for (int axis = 0; axis < 3; ++axis)
            if (!rotationAxes[axis]) e[axis] = ce[axis];
        localRot = Quaternion::Euler(e);
    }
    float w = clampedWeight();
    obj->SetLocalPositionAndRotation(Vector3::Lerp(curPos, localPos, w),
                                     Quaternion::Slerp(curRot, localRot, w));
    done();
}

}  // namespace engine
