#pragma once
// What OnCollisionEnter / OnCollisionStay / OnCollisionExit receive: one touching pair of
// colliders seen from the receiving side ("this" is the receiver's collider).
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Vector.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point;        // m, world, half way between the two surfaces
    Vector3 normal;       // unit, world, pointing from the other collider towards this one
    float separation = 0; // m, negative while the shapes overlap
    Vector3 impulse;      // N·s, world, applied to this collider's body by this contact in the last step
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Ref<Collider> collider;        // the other collider
    Ref<Rigidbody> rigidbody;      // the other collider's rigid body; empty for a static collider
    Ref<Collider> thisCollider;    // the receiver's collider of the pair
    Vector3 relativeVelocity;      // m/s, world: the other body's velocity minus this one's, before the step's solve
    Vector3 impulse;               // N·s, world: total impulse the pair applied to this side in the last step
    std::vector<ContactPoint> contacts;  // empty in OnCollisionExit

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
    GameObject* gameObject() const;  // the other collider's object
    Transform* transform() const;
};

}  // namespace engine
