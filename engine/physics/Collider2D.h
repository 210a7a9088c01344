#pragma once
// Flat colliders for interface objects (the phone minigame's cards and cells): rectangles in the
// world x-y plane (z ignored), tested for overlap after every physics step. They never push each
// other; a pair involving a trigger reports OnTriggerEnter2D / OnTriggerExit2D once each to both
// objects. As in the common engine, a pair is only considered when at least one side has a
// non-static Rigidbody2D on its object or a parent. Unlike 3D triggers, disabling or destroying a
// collider of an overlapping pair reports the exit to the other side.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"

namespace engine {

class PhysicsWorld;
namespace detail {
class PhysicsImpl;
}

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

// Marks an object as a moving 2D body (no simulation: it is moved by its transform).
class Rigidbody2D final : public Component {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Kinematic;
    bool simulated = true;
};

class Collider2D : public Behaviour {
public:
    ~Collider2D() override;
    bool isTrigger = false;
    Vector2 offset;  // local units, centre of the shape
    Rigidbody2D* attachedRigidbody() const;
    // World-plane corners (counter-clockwise from bottom-left) as last tested.
    virtual void GetCorners(Vector2 out[4]) const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsImpl;
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
};

class BoxCollider2D final : public Collider2D {
public:
    Vector2 size = Vector2::one();  // local units
    void GetCorners(Vector2 out[4]) const override;
};

}  // namespace engine
