/*
 * Registers flat colliders with the physics world while enabled and computes the world corners of
 * a box from its offset, size and transform.
 */
#include "engine/physics/Collider2D.h"

#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {

Collider2D::~Collider2D() = default;

void Collider2D::OnEnable() {
    world_ = &engine().module<PhysicsWorld>();
    world_->impl().Register(this);
}
void Collider2D::OnDisable() {
    if (world_) world_->impl().Unregister(this);
}
Rigidbody2D* Collider2D::attachedRigidbody() const { return GetComponentInParent<Rigidbody2D>(); }

void BoxCollider2D::GetCorners(Vector2 out[4]) const {
    const Transform* t = transform();
    Vector2 h = size * 0.5f;
    Vector2 local[4] = {offset + Vector2(-h.x, -h.y), offset + Vector2(h.x, -h.y), offset + Vector2(h.x, h.y),
                        offset + Vector2(-h.x, h.y)};
    // Each corner goes through the full transform, so rotation and scale are included; only z is
    // dropped.
    for (int i = 0; i < 4; ++i) {
        Vector3 w = t->TransformPoint(Vector3(local[i]));
        out[i] = Vector2(w.x, w.y);
    }
}

}  // namespace engine
