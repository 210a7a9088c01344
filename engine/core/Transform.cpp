/*
 * Keeps a tree of local positions, rotations and scales and derives world values from it on
 * demand. World setters convert into the parent's space and store local values only, while the
 * world matrix and rotation are computed on first read and then cached. Every edit of a local
 * value therefore ends in Changed(), without which later reads could return stale world values.
 * Reparenting updates parent_ and both child lists together and can rewrite the local values to
 * hold the world pose.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

void Transform::setLocalPosition(Vector3 p) {
    localPosition_ = p;
    Changed();
}
void Transform::setLocalRotation(Quaternion q) {
    localRotation_ = q.normalized();
    Changed();
}
void Transform::setLocalScale(Vector3 s) {
    localScale_ = s;
    Changed();
}
void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    Changed();
}

const Matrix4x4& Transform::WorldMatrix() const {
    if (!(cached_ & kCachedMatrix)) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        // The recursion fills the cache of each ancestor on the way, so a cached matrix here
        // implies cached ones above.
        world_ = parent_ ? parent_->WorldMatrix() * local : local;
        cached_ |= kCachedMatrix;
    }
    return world_;
}

Matrix4x4 Transform::localToWorldMatrix() const { return WorldMatrix(); }

Vector3 Transform::position() const {
    // The local position is already in the parent's space, so this transform's own matrix need not
    // be built.
    return parent_ ? parent_->WorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::setPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Changed();
}

Quaternion Transform::rotation() const {
    if (cached_ & kCachedRotation) return worldRotation_;
    // Multiplied up the chain (not from the parent's cached rotation), which fixes the rounding.
    Quaternion q = localRotation_;
    for (const Transform* t = parent_; t; t = t->parent_) {
        q = t->localRotation_ * q;
        // The walk leaves the ancestors' own rotations uncached, so this bit records that
        // something beneath them holds one.
        t->cached_ |= kCachedBelow;
    }
    worldRotation_ = q;
    cached_ |= kCachedRotation;
    return q;
}

void Transform::setRotation(Quaternion q) {
    // World rotation is parent * local, so the parent's inverse goes on the left to leave the
    // local part.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    Changed();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    if (parent_) {
        localPosition_ = parent_->InverseTransformPoint(p);
        localRotation_ = (Quaternion::Inverse(parent_->rotation()) * q).normalized();
    } else {
        localPosition_ = p;
        localRotation_ = q.normalized();
    }
    Changed();
}

// Multiplies scales per axis and ignores rotations, so it is approximate under a rotated child.
// With a parent scaled (2, 1, 1) and a child turned 90 degrees about z, it gives (2, 1, 1)
// although the child's y axis is the stretched one.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(t->localScale_, s);
    return s;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // Undo translation, rotation and scale without a general matrix inverse.
    Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    // Reverses TRS order: translation, rotation, then scale. With position 1 and scale 2 on x, a
    // point at 5 becomes 4, then 2. An axis with zero scale yields 0 rather than infinity.
    Vector3 d = Quaternion::Inverse(localRotation_) * (local - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z)};
}

void Transform::Translate(Vector3 delta, Space relativeTo) {
    setPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
    Quaternion r = Quaternion::Euler(eulers);
    // On the right the turn is about the object's own axes; on the left, as below, about the
    // world's.
    if (relativeTo == Space::Self) setLocalRotation(localRotation_ * r);
    else setRotation(r * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    if (relativeTo == Space::Self) setLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
    else setRotation(Quaternion::AngleAxis(degrees, axis) * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    Vector3 p = position();
    SetPositionAndRotation(point + q * (p - point), q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 d = worldPosition - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation is kept.
    if (d.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Walks up from the new parent; meeting this transform would close a loop and make every
    // upward walk endless.
    for (Transform* t = newParent; t; t = t->parent_) {
        if (t == this) {
            Debug::LogError(Str("Cannot parent ", name(), " under itself or one of its children"));
            return;
        }
    }
    Vector3 worldPos;
    Quaternion worldRot;
    Vector3 worldScale;
    // The world pose must be read before parent_ changes. Without worldPositionStays the local
    // values are kept, so the object moves with its new parent.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    if (parent_) std::erase(parent_->children_, this);
    ++hierarchyClock_;
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(worldPos);
            localRotation_ = (Quaternion::Inverse(parent_->rotation()) * worldRot).normalized();
            Vector3 ps = parent_->lossyScale();
            auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
            // A world scale of 6 under a parent scale of 2 becomes 3 locally; a zero parent scale
            // gives 0.
            localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    Changed(true);
    gameObject()->UpdateActiveInHierarchy();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Debug::LogError(Str("Transform child index ", index, " out of range on ", name()));
        return nullptr;
    }
    return children_[static_cast<size_t>(index)];
}

// Follows a '/'-separated path one level at a time, taking the first child that matches and never
// backtracking: with two children "a", "a/b" looks only in the first. An empty path gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// Depth-first: a match deep under the first child wins over a direct second child.
Transform* Transform::FindDeep(std::string_view n) const {
    for (Transform* c : children_) {
        if (c->gameObject()->name == n) return c;
        if (Transform* t = c->FindDeep(n)) return t;
    }
    return nullptr;
}

// Starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    // Removed first, so the index refers to the list without it: moving A to 1 in A, B, C gives B,
    // A, C.
    std::erase(list, this);
    index = Mathf::Clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // One past the last valid slot; SetSiblingIndex clamps it after the removal.
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Transform::DetachChildren() {
    // SetParent erases from children_, which would break a loop running over it directly.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

}  // namespace engine
