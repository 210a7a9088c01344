#pragma once
// Base of the 3D colliders. A collider belongs to the nearest Rigidbody on its object or its
// parents (attachedRigidbody); every collider of one body forms one compound shape. A collider
// with no Rigidbody above it is static. Disabling the collider (or its object) removes it from the
// world; a trigger collider reports OnTriggerEnter/OnTriggerExit instead of colliding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/physics/PhysicMaterial.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace detail {
class PhysicsImpl;
}

class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool value);

    // The material shared with other colliders (null: the default material).
    const std::shared_ptr<PhysicMaterial>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<PhysicMaterial> m);
    // This collider's own material: on first use, a copy of the shared one replaces it, so edits
    // affect only this collider.
    PhysicMaterial& material();

    // The body this collider is part of, or null for a static collider (as last synchronised).
    Rigidbody* attachedRigidbody() const;

    // World axis-aligned bounds as simulated (m); zero size while not in a world.
    void GetBounds(Vector3& min, Vector3& max) const;

protected:
    Collider();
    void OnEnable() override;
    void OnDisable() override;

    // Builds the Bullet shape for the given lossy scale, centred on the collider's centre, in the
    // collider's axes. Ownership may stay with the subclass (then `owned` is left empty).
    virtual btCollisionShape* BuildShape(Vector3 lossyScale, std::unique_ptr<btCollisionShape>& owned) = 0;
    // The shape centre in the transform's local space (unscaled).
    virtual Vector3 shapeCenter() const { return Vector3::zero(); }
    // Volume (m³) and inertia per unit mass about the shape centre in the collider's axes (m²),
    // for automatic mass properties. A zero volume takes no part in them.
    virtual float Volume(Vector3 lossyScale) const { return 0; }
    virtual Vector3 InertiaPerMass(Vector3 lossyScale) const { return Vector3::zero(); }
    // Whether the shape may be part of a moving body (triangle meshes may not).
    virtual bool allowedOnBody() const { return true; }
    // Subclasses call this when their size or centre changes.
    void ShapeChanged();

private:
    friend class detail::PhysicsImpl;
    friend class PhysicsWorld;
    friend class Rigidbody;

    bool isTrigger_ = false;
    std::shared_ptr<PhysicMaterial> material_;
    bool ownMaterial_ = false;

    // Simulation state, managed by the world.
    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;                     // attached body while registered
    btCollisionShape* shape_ = nullptr;             // built shape (owned here or by the subclass)
    std::unique_ptr<btCollisionShape> ownedShape_;
    std::unique_ptr<btCollisionObject> staticObject_;  // when static
    Vector3 builtScale_;
    int childIndex_ = -1;         // index in the body's collider list while attached
    uint64_t chainStamp_ = 0;     // pose stamp of the transform chain up to the body (or the root)
    // IgnoreCollision partners, sorted by address for a binary search: a ragdoll part ignores every
    // other part and its bike, and the collision filter looks a pair up whenever the broadphase
    // finds it.
    std::vector<Collider*> ignoredWith_;
    bool shapeDirty_ = true;
    bool attachDirty_ = true;
    bool reportedNotOnBody_ = false;
    bool reportedNaN_ = false;
    // Whether this object or its body's object has behaviours to call (cached against the
    // objects' component lists).
    size_t receiverCount_ = SIZE_MAX;
    const void* receiverLast_ = nullptr;
    uint64_t receiverClock_ = 0;
    uint8_t receiverKinds_ = 0;  // collision calls some behaviour of it may take (MonoBehaviour::kCollision...)
};

}  // namespace engine
