#pragma once
// Position, rotation and scale of an object, local to its parent, and the hierarchy.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
public:
    // Local pose, relative to the parent.
    Vector3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s);
    // The angles are derived from the quaternion, so reading them back may give a different triple
    // than was set, for the same orientation.
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }

    // World pose.
    Vector3 position() const;
    void setPosition(Vector3 p);
    Quaternion rotation() const;
    void setRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);
    Vector3 lossyScale() const;

    // The axes come from the rotation alone, so scale does not affect their length.
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    void setForward(Vector3 f) { setRotation(Quaternion::LookRotation(f)); }
    // Replaces the whole world rotation with the one that takes the world up axis to u; the
    // previous turn about that axis is not kept.
    void setUp(Vector3 u) { setRotation(Quaternion::FromToRotation(Vector3::up(), u)); }
    void setRight(Vector3 r) { setRotation(Quaternion::FromToRotation(Vector3::right(), r)); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return WorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(Vector3 v) const { return WorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }

    void Translate(Vector3 delta, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
    // The target is dereferenced unchecked and must not be null.
    void LookAt(const Transform* target, Vector3 worldUp = Vector3::up()) { LookAt(target->position(), worldUp); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // With worldPositionStays the world pose is kept; otherwise the local pose is.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // This is the live list. SetParent and SetSiblingIndex on a child alter it, so iterate over a
    // copy when the loop does either.
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    // Depth-first search of the whole subtree by name.
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Increases whenever this transform's local pose changes (physics uses it to notice writes).
    uint32_t version() const { return version_; }
    // Changes whenever this transform or any transform below it changes its local pose or parent,
    // so a whole subtree that did not move can be skipped with one comparison.
    uint64_t subtreeStamp() const {
        subtreeRead_ = subtreeClock_;
        return subtreeStamp_;
    }
    // Changes whenever any transform anywhere is given another parent.
    static uint64_t hierarchyVersion() { return hierarchyClock_; }
    bool hasChanged = false;

private:
    friend class GameObject;
    friend class Engine;
    // `newParent`: the chain above is another one, stamped whatever it holds.
    void Changed(bool newParent = false) {
        ++version_;
        hasChanged = true;
        const uint64_t stamp = ++subtreeClock_;
        // Stamps are only compared with stamps read before. A transform stamped since the last
        // read already differs from what was read, and so does every transform above it (the
        // walk that stamped it went on up, or stopped at one stamped since): the walk stops there.
        for (Transform* t = this; t && (newParent || t->subtreeStamp_ <= subtreeRead_); t = t->parent_)
            t->subtreeStamp_ = stamp;
        InvalidateWorld();
    }
    // The cached localToWorldMatrix, computed from the parent's when missing.
    const Matrix4x4& WorldMatrix() const;
    // Drops the cached world pose of this transform and of everything below it. Whatever caches
    // something marks every transform above it (a matrix is computed from the parent's; a
    // rotation, which multiplies the local rotations up the chain, marks each one it passes), so
    // a transform with no mark has nothing cached below it either and the walk stops there.
    void InvalidateWorld() {
        if (!cached_) return;
        cached_ = 0;
        for (Transform* c : children_) c->InvalidateWorld();
    }
    enum : uint8_t { kCachedMatrix = 1, kCachedRotation = 2, kCachedBelow = 4 };
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // localToWorldMatrix and rotation(), kept from their last computation until this transform or
    // a parent moves (flags kCached...).
    mutable Matrix4x4 world_;
    mutable Quaternion worldRotation_;
    mutable uint8_t cached_ = 0;
    uint32_t version_ = 0;
    uint64_t subtreeStamp_ = 0;
    static inline uint64_t subtreeClock_ = 0;
    static inline uint64_t subtreeRead_ = 0;  // subtreeClock_ when a stamp was last read
    static inline uint64_t hierarchyClock_ = 0;
};

}  // namespace engine
