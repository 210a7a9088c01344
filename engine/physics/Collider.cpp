/*
 * Connects colliders to the physics world and supplies the box, sphere and capsule shapes.
 * Enabling a collider registers it with PhysicsWorld; the size and centre setters then only store
 * the value and raise a dirty flag, and no shape is rebuilt inside them. Each primitive derives
 * its Bullet shape, volume and inertia per unit mass from the same absolute lossy scale, so
 * collision and mass describe the same solid.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

// Defined here because the header only forward-declares the Bullet types held by unique_ptr, whose
// deletion needs the complete types.
Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::OnEnable() {
    world_ = &engine().module<PhysicsWorld>();
    world_->impl().Register(this);
}
void Collider::OnDisable() {
    if (world_) world_->impl().Unregister(this);
}

void Collider::setIsTrigger(bool v) {
    if (isTrigger_ == v) return;
    isTrigger_ = v;
    if (!world_) return;
    auto& impl = world_->impl();
    impl.DropPairsOf(this);
    if (body_) {
        // The colliders of a body share its structure, so the change is left to a rebuild; a
        // static collider owns its collision object and can flip the flag in place.
        body_->structureDirty_ = true;
    } else if (staticObject_) {
        int flags = staticObject_->getCollisionFlags();
        staticObject_->setCollisionFlags(v ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                           : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
        impl.RefreshBroadphase(staticObject_.get());
    }
    impl.MarkStructure();
}

void Collider::setSharedMaterial(std::shared_ptr<PhysicMaterial> m) {
    material_ = std::move(m);
    ownMaterial_ = false;
}
// Copies once per shared material: setSharedMaterial clears ownMaterial_, so the next call clones
// again, and a reference returned earlier may no longer be valid.
PhysicMaterial& Collider::material() {
    if (!ownMaterial_) {
        material_ = material_ ? std::make_shared<PhysicMaterial>(*material_) : std::make_shared<PhysicMaterial>();
        material_->name += " (Instance)";
        ownMaterial_ = true;
    }
    return *material_;
}

Rigidbody* Collider::attachedRigidbody() const {
    // While registered, body_ is the answer; otherwise the walk starts at this object itself and
    // goes up to the root.
    if (world_) return body_;
    for (const Transform* t = transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

void Collider::GetBounds(Vector3& min, Vector3& max) const {
    min = max = Vector3::zero();
    if (!world_ || !shape_) return;
    btVector3 lo, hi;
    if (staticObject_) {
        shape_->getAabb(staticObject_->getWorldTransform(), lo, hi);
    } else if (body_ && body_->body_) {
        // Without a compound the shape sits directly at the body's origin, hence the identity.
        btTransform child = body_->compound_ ? body_->compound_->getChildTransform(childIndex_) : btTransform::getIdentity();
        shape_->getAabb(body_->body_->getWorldTransform() * child, lo, hi);
    } else {
        return;
    }
    min = FromBt(lo);
    max = FromBt(hi);
}

void Collider::ShapeChanged() {
    shapeDirty_ = true;
    if (world_) world_->impl().MarkStructure();
}

// ============================================================================================
// Primitive shapes
// ============================================================================================

static Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void BoxCollider::setCenter(Vector3 c) {
    if (!c.IsFinite()) return;
    center_ = c;
    ShapeChanged();
}
void BoxCollider::setSize(Vector3 s) {
    if (!s.IsFinite()) return;
    size_ = Abs(s);
    ShapeChanged();
}
btCollisionShape* BoxCollider::BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) {
    Vector3 half = Vector3::Scale(size_, Abs(scale)) * 0.5f;
    // A flat box still needs some thickness, so each half extent is at least 1e-4 m. For the
    // margin, a 1 m cube takes 0.04, while a box 0.02 m thick has a half extent of 0.01 and takes
    // 0.005.
    half = Vector3::Max(half, Vector3(1e-4f, 1e-4f, 1e-4f));
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // Bullet keeps the margin inside the box; keep it small against thin boxes.
    box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
    owned = std::move(box);
    return owned.get();
}
float BoxCollider::Volume(Vector3 scale) const {
    Vector3 s = Vector3::Scale(size_, Abs(scale));
    return s.x * s.y * s.z;
}
Vector3 BoxCollider::InertiaPerMass(Vector3 scale) const {
    Vector3 s = Vector3::Scale(size_, Abs(scale));
    return Vector3(s.y * s.y + s.z * s.z, s.x * s.x + s.z * s.z, s.x * s.x + s.y * s.y) / 12.0f;
}

void SphereCollider::setCenter(Vector3 c) {
    if (!c.IsFinite()) return;
    center_ = c;
    ShapeChanged();
}
void SphereCollider::setRadius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = std::fabs(r);
    ShapeChanged();
}
// A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 3) gives 1.5.
float SphereCollider::scaledRadius(Vector3 scale) const {
    Vector3 a = Abs(scale);
    return std::max(1e-4f, radius_ * std::max({a.x, a.y, a.z}));
}
btCollisionShape* SphereCollider::BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) {
    owned = std::make_unique<btSphereShape>(scaledRadius(scale));
    return owned.get();
}
float SphereCollider::Volume(Vector3 scale) const {
    float r = scaledRadius(scale);
    return 4.0f / 3.0f * Mathf::PI * r * r * r;
}
Vector3 SphereCollider::InertiaPerMass(Vector3 scale) const {
    float r = scaledRadius(scale);
    float i = 0.4f * r * r;
    return {i, i, i};
}

void CapsuleCollider::setCenter(Vector3 c) {
    if (!c.IsFinite()) return;
    center_ = c;
    ShapeChanged();
}
void CapsuleCollider::setRadius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = std::fabs(r);
    ShapeChanged();
}
void CapsuleCollider::setHeight(float h) {
    if (!std::isfinite(h)) return;
    height_ = std::fabs(h);
    ShapeChanged();
}
void CapsuleCollider::setDirection(int axis) {
    // Clamped because Scaled and InertiaPerMass index vectors with it.
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}
// Splits the capsule into a radius and the straight part between the cap centres, which is the
// height Bullet expects. Radius 0.5, height 2, axis y and scale (1, 2, 3) give r = 1.5 and
// cylinder = 4 - 3 = 1. If the caps use up the whole height, the cylinder is 0 and a sphere
// remains.
void CapsuleCollider::Scaled(Vector3 scale, float& r, float& cylinder) const {
    Vector3 a = Abs(scale);
    float along = a[direction_];
    float across = std::max(a[(direction_ + 1) % 3], a[(direction_ + 2) % 3]);
    r = std::max(1e-4f, radius_ * across);
    cylinder = std::max(0.0f, height_ * along - 2.0f * r);
}
btCollisionShape* CapsuleCollider::BuildShape(Vector3 scale, std::unique_ptr<btCollisionShape>& owned) {
    float r, h;
    Scaled(scale, r, h);
    if (direction_ == 0) owned = std::make_unique<btCapsuleShapeX>(r, h);
    else if (direction_ == 2) owned = std::make_unique<btCapsuleShapeZ>(r, h);
    else owned = std::make_unique<btCapsuleShape>(r, h);
    return owned.get();
}
float CapsuleCollider::Volume(Vector3 scale) const {
    float r, h;
    Scaled(scale, r, h);
    return Mathf::PI * r * r * h + 4.0f / 3.0f * Mathf::PI * r * r * r;
}
// Shares the mass between cylinder and caps by volume; r is never 0, so the division is defined.
// The h terms in across move the two half spheres out to the cylinder's ends. For r = 0.5 and h =
// 1 the shares are 0.6 and 0.4, axial is 0.115 and across 0.3025.
Vector3 CapsuleCollider::InertiaPerMass(Vector3 scale) const {
    float r, h;
    Scaled(scale, r, h);
    float vc = Mathf::PI * r * r * h, vs = 4.0f / 3.0f * Mathf::PI * r * r * r;
    float mc = vc / (vc + vs), ms = vs / (vc + vs);
    float axial = mc * 0.5f * r * r + ms * 0.4f * r * r;
    float across = mc * (0.25f * r * r + h * h / 12.0f) + ms * (0.4f * r * r + 0.25f * h * h + 0.375f * h * r);
    Vector3 out(across, across, across);
    out[direction_] = axial;
    return out;
}

}  // namespace engine
