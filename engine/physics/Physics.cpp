/*
 * Answers ray, swept-sphere and sphere-overlap queries against the Bullet world, switches
 * collisions between two colliders on and off, and forwards the static facade to the current
 * engine's PhysicsWorld. A query first rejects unusable arguments, then calls Flush, then hands
 * Bullet a callback object. The callback turns Bullet's object and child index into a Collider
 * through ColliderOf and asks Accept whether layer and trigger rules let it count. Hits travel as
 * fractions of the ray length and become metres at the end, so the same length must be used to
 * build the ray and to read the result.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {

using detail::FromBt;
using detail::PhysicsImpl;
using detail::ToBt;

// ============================================================================================
// Small result types
// ============================================================================================

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->attachedRigidbody() : nullptr;
}
// The body's transform wins over the collider's own: a hit on a child collider of a compound body
// gives the body's transform. Collision::transform differs, as it stays with the collider.
Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    if (!c) return nullptr;
    Rigidbody* rb = c->attachedRigidbody();
    return rb ? rb->transform() : c->transform();
}
GameObject* Collision::gameObject() const {
    Collider* c = collider.get();
    return c ? c->gameObject() : nullptr;
}
Transform* Collision::transform() const {
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}

// ============================================================================================
// Queries
// ============================================================================================

namespace {

// Also caps finite distances: RayArgs takes the smaller of the two, so a request for 200000 m is
// cut to 100000 m.
constexpr float kUnlimited = 1.0e5f;  // m: the length given to unlimited queries

// Objects tagged kTagNone carry no collider for the queries to report, so they are dropped before
// any shape test.
bool Tagged(btBroadphaseProxy* proxy) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o && o->getUserIndex() != detail::kTagNone;
}

// Exact ray against a box in its own frame (slab test): the entry fraction along from→to and the
// face normal there. False when the ray misses or starts inside the box.
bool RayBox(const btVector3& from, const btVector3& to, const btVector3& half, float& fraction, btVector3& normal) {
    // d is left unnormalised, so every t below is already a fraction of the ray. Example on one
    // axis: half 1, from -3, to 1 gives d = 4, t0 = (-1 + 3) / 4 = 0.5 and t1 = (1 + 3) / 4 = 1,
    // so the ray enters halfway with normal -1.
    btVector3 d = to - from;
    float tEnter = 0, tExit = 1;
    int enterAxis = -1;
    float enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces cannot be divided by d. It is between them for its
        // whole length or misses the box altogether.
        if (std::fabs(d[i]) < 1e-12f) {
            if (from[i] < -half[i] || from[i] > half[i]) return false;
            continue;
        }
        float t0 = (-half[i] - from[i]) / d[i], t1 = (half[i] - from[i]) / d[i];
        float sign = -1;
        // With d negative the ray meets the positive face first, so the two times swap and the
        // normal points along +axis.
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1;
        }
        // The latest entry over the three axes is the real one. Because tEnter starts at 0 and the
        // test is strict, a slab that already holds the origin leaves enterAxis unset.
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
            enterSign = sign;
        }
        tExit = std::min(tExit, t1);
        // tExit starts at 1, so this also rejects a box that begins beyond the end of the ray.
        if (tEnter > tExit) return false;
    }
    if (enterAxis < 0) return false;  // the origin is inside: not a hit
    fraction = tEnter;
    normal = btVector3(0, 0, 0);
    normal[enterAxis] = enterSign;
    return true;
}

// Collects ray hits in two modes: the nearest one in `best`, or, with `all` set, each accepted one
// in `hits`. Static boxes are resolved inside needsCollision and other shapes through
// addSingleResult; both paths end in Record, which holds the filtering.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    const PhysicsImpl* impl;
    int mask;
    QueryTriggerInteraction q;
    bool all = false;
    btVector3 from, to;  // the ray, world space
    struct Hit {
        float fraction;
        btVector3 normal;
        Collider* collider;
        int triangle;
    };
    // Fraction 2 lies beyond the 0..1 range of real hits, so the first accepted hit replaces it. A
    // null collider means nothing was hit.
    Hit best{2, {}, nullptr, -1};
    std::vector<Hit> hits;

    // Bullet tests rays against convex shapes with an iterative cast that loses precision on large
    // boxes (a box of a few hundred metres is hit short or missed); static boxes get an exact test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!Tagged(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // An object none of whose colliders the query accepts (a bike's own body and wheels on the
        // ignore-raycast layer, under its ground rays) could only give hits that Record drops:
        // Bullet's ray test against its shapes is skipped.
        if (!AnyAccepted(o)) return false;
        if (o->getUserIndex() != detail::kTagStatic || o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE)
            return true;
        // Bullet declares needsCollision const, yet an exact box hit has to be stored here. The
        // queries create their callbacks as non-const locals, so the write is legal.
        auto* self = const_cast<RayCallback*>(this);
        // The ray moves into the box's frame. A rigid transform keeps lengths, so the fraction
        // holds in world space as it is and only the normal needs rotating back.
        const btTransform inv = o->getWorldTransform().inverse();
        const auto* box = static_cast<const btBoxShape*>(o->getCollisionShape());
        float fraction;
        btVector3 normal;
        if (RayBox(inv * from, inv * to, box->getHalfExtentsWithMargin(), fraction, normal))
            self->Record(o, -1, fraction, o->getWorldTransform().getBasis() * normal);
        // False even after a hit, or Bullet would test the same box again with its iterative cast.
        return false;
    }
    // A static object offers one collider and a body its whole list. A body with an empty list is
    // refused.
    bool AnyAccepted(const btCollisionObject* o) const {
        const Collider* single[1];
        const std::vector<Collider*>* list;
        PhysicsImpl::CollidersOf(o, single, list);
        if (!list) return single[0] && impl->Accept(single[0], mask, q);
        return std::any_of(list->begin(), list->end(), [&](const Collider* c) { return impl->Accept(c, mask, q); });
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet uses m_triangleIndex for the triangle of a mesh and for the child of a compound
        // alike. Shapes without parts supply no info, hence -1.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return Record(r.m_collisionObject, child, r.m_hitFraction, n);
    }
    // The returned fraction is Bullet's new search limit. Returning it unchanged for a refused
    // collider lets the ray pass through and find what lies behind.
    btScalar Record(const btCollisionObject* obj, int child, float fraction, const btVector3& n) {
        Collider* c = PhysicsImpl::ColliderOf(obj, child);
        if (!c || !impl->Accept(c, mask, q)) return m_closestHitFraction;
        // For a body the index names a compound child, not a triangle, so it must not reach
        // triangleIndex.
        int tri = c->attachedRigidbody() ? -1 : child;
        if (all) {
            hits.push_back({fraction, n, c, tri});
            // The limit is not lowered here: doing so would make Bullet skip farther objects that
            // RaycastAll has to report.
            return m_closestHitFraction;
        }
        if (fraction < best.fraction) {
            best = {fraction, n, c, tri};
            m_closestHitFraction = fraction;
            m_collisionObject = obj;
        }
        return m_closestHitFraction;
    }
};

// On success the direction is a unit vector and maxDistance lies above 0 and at most kUnlimited;
// Infinity passes and is capped. Both are changed in place, so callers hand over their own copies.
// The 0.5 test tells a unit vector (squared length 1) from one that could not be normalised.
bool RayArgs(Vector3 origin, Vector3& direction, float& maxDistance) {
    if (!origin.IsFinite() || !direction.IsFinite() || std::isnan(maxDistance)) return false;
    direction = direction.normalized();
    if (direction.sqrMagnitude() < 0.5f || !(maxDistance > 0)) return false;
    maxDistance = std::min(maxDistance, kUnlimited);
    return true;
}

// `length` must be the distance the ray was built with: fraction 0.25 of a 1000 m ray is a hit at
// 250 m.
RaycastHit MakeHit(Vector3 origin, Vector3 dir, float length, const RayCallback::Hit& h) {
    RaycastHit hit;
    hit.distance = h.fraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = FromBt(h.normal).normalized();
    hit.collider = h.collider;
    hit.triangleIndex = h.triangle;
    return hit;
}

}  // namespace

// The range check comes before the shift, since shifting by a negative or too large count is
// undefined. Example: layer 2 against DefaultRaycastLayers, which is ~(1 << 2), finds its bit
// clear and is refused. Triggers must then pass the query's own rule, where UseGlobal defers to
// queriesHitTriggers.
bool PhysicsImpl::Accept(const Collider* c, int layerMask, QueryTriggerInteraction q) const {
    int layer = c->gameObject()->layer;
    if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) return false;
    if (c->isTrigger()) {
        if (q == QueryTriggerInteraction::Ignore) return false;
        if (q == QueryTriggerInteraction::UseGlobal && !facade.queriesHitTriggers) return false;
    }
    return true;
}

// `hit` may be null when just the yes or no matters. On a miss it is left untouched, so callers
// must not read it after false.
bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
    if (!RayArgs(origin, direction, maxDistance)) return false;
    impl_->Flush();
    RayCallback cb;
    cb.impl = impl_.get();
    cb.mask = layerMask;
    cb.q = q;
    btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
    cb.from = from;
    cb.to = to;
    impl_->world_->rayTest(from, to, cb);
    if (!cb.best.collider) return false;
    if (hit) *hit = MakeHit(origin, direction, maxDistance, cb.best);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    if (!RayArgs(origin, direction, maxDistance)) return out;
    impl_->Flush();
    RayCallback cb;
    cb.impl = impl_.get();
    cb.mask = layerMask;
    cb.q = q;
    cb.all = true;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + direction * maxDistance);
    impl_->world_->rayTest(cb.from, cb.to, cb);
    // Sorting has to come before the duplicate check, which keeps the first hit of a collider. A
    // ray crossing one mesh at fractions 0.2 and 0.6 then yields just the hit at 0.2.
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
    for (auto& h : cb.hits) {
        bool seen = std::any_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider.get() == h.collider; });
        if (!seen) out.push_back(MakeHit(origin, direction, maxDistance, h));
    }
    return out;
}

// The sweep asks Accept per result, not per object, because the collider inside a compound is
// known only once the child index arrives.
bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance,
                              int layerMask, QueryTriggerInteraction q) {
    if (!RayArgs(origin, direction, maxDistance) || !(radius > 0) || !std::isfinite(radius)) return false;
    impl_->Flush();
    struct Callback final : btCollisionWorld::ClosestConvexResultCallback {
        using ClosestConvexResultCallback::ClosestConvexResultCallback;
        const PhysicsImpl* impl;
        int mask;
        QueryTriggerInteraction q;
        Collider* collider = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return Tagged(proxy); }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = PhysicsImpl::ColliderOf(r.m_hitCollisionObject, child);
            if (!c || !impl->Accept(c, mask, q)) return m_closestHitFraction;
            if (r.m_hitFraction <= 0) return m_closestHitFraction;  // overlapping at the start: not a hit
            // Must run before the base call, which lowers m_closestHitFraction to this hit;
            // compared afterwards, the collider would not be stored.
            if (r.m_hitFraction < m_closestHitFraction) collider = c;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    };
    btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
    Callback cb(from, to);
    cb.impl = impl_.get();
    cb.mask = layerMask;
    cb.q = q;
    btSphereShape sphere(radius);
    impl_->world_->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                   btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.collider) return false;
    if (hit) {
        // This is how far the sphere's centre travels, not the distance to the touched point. A
        // sphere of radius 1 stopped by a facing wall at fraction 0.5 of 10 m reports 5 m, with
        // the point 6 m from the origin.
        hit->distance = cb.m_closestHitFraction * maxDistance;
        hit->point = FromBt(cb.m_hitPointWorld);
        hit->normal = FromBt(cb.m_hitNormalWorld).normalized();
        hit->collider = cb.collider;
        hit->triangleIndex = -1;
    }
    return true;
}

// Colliders come back in the order Bullet reports them. Unusable centres or radii give an empty
// list.
std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask,
                                                   QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    if (!center.IsFinite() || !(radius > 0) || !std::isfinite(radius)) return out;
    impl_->Flush();
    btSphereShape sphere(radius);
    // The probe is not added to the world; contactTest just borrows its shape and transform for
    // this call.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Callback final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe;
        const PhysicsImpl* impl;
        int mask;
        QueryTriggerInteraction q;
        std::vector<Collider*>* out;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return Tagged(proxy); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            // Bullet may also report points with a gap between the shapes; a positive distance is
            // not an overlap.
            if (cp.getDistance() > 0) return 0;
            // The probe can arrive as either object, so the collider and its child index are taken
            // from the other side.
            bool firstIsProbe = w0->getCollisionObject() == probe;
            Collider* c = PhysicsImpl::ColliderOf(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject(),
                                                  firstIsProbe ? i1 : i0);
            // One collider can produce several contact points, so it is looked up before it is
            // added.
            if (c && impl->Accept(c, mask, q) && std::find(out->begin(), out->end(), c) == out->end())
                out->push_back(c);
            return 0;
        }
    } cb;
    cb.probe = &probe;
    cb.impl = impl_.get();
    cb.mask = layerMask;
    cb.q = q;
    cb.out = &out;
    impl_->world_->contactTest(&probe, cb);
    return out;
}

void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    if (a->world_ != this || b->world_ != this) {
        Debug::LogWarning(Str("IgnoreCollision between '", a->name(), "' and '", b->name(),
                              "' needs both colliders enabled in this world; nothing changed"));
        return;
    }
    bool already = GetIgnoreCollision(a, b);
    // Setting the same state twice must stop here: a second insert would duplicate the list entry
    // and raise ignoreCount_ again.
    if (ignore == already) return;
    int d = ignore ? 1 : -1;
    // ShouldCollide memoises its answers per body pair; they have to be dropped before the filter
    // is asked again.
    impl_->ForgetIgnoreAnswers();
    for (Collider* c : {a, b}) {
        Collider* other = c == a ? b : a;
        auto& list = c->ignoredWith_;
        // Both lists record the pair and stay sorted by std::less, the order Ignored relies on for
        // its binary search.
        auto at = std::lower_bound(list.begin(), list.end(), other, std::less<Collider*>());
        if (ignore) list.insert(at, other);
        else if (at != list.end() && *at == other) list.erase(at);
        // ignoreCount_ is the sum over the body's colliders. NeedsFilter and ShouldCollide read it
        // to skip the pairwise search when it is zero.
        if (c->body_) c->body_->ignoreCount_ += d;
    }
    if (!ignore) {
        // Bullet only asks the filter when a pair first overlaps: re-insert to ask again.
        impl_->Flush();
        for (Collider* c : {a, b}) {
            btCollisionObject* o = c->body_ ? static_cast<btCollisionObject*>(c->body_->body_.get())
                                            : c->staticObject_.get();
            impl_->RefreshBroadphase(o);
        }
    } else {
        impl_->DropIgnoredOverlap(a, b);
    }
}

bool PhysicsWorld::GetIgnoreCollision(const Collider* a, const Collider* b) const {
    if (!a || !b) return false;
    return impl_->Ignored(a, b);
}

// ============================================================================================
// Facade
// ============================================================================================

static PhysicsWorld& W() { return Engine::current().module<PhysicsWorld>(); }

// The calls below look the world up through W() each time, so they follow whichever engine is
// current.
Vector3 Physics::gravity() { return W().gravity(); }
void Physics::setGravity(Vector3 g) { W().setGravity(g); }
bool Physics::Raycast(Vector3 o, Vector3 d, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    return W().Raycast(o, d, nullptr, maxDistance, layerMask, q);
}
bool Physics::Raycast(Vector3 o, Vector3 d, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    return W().Raycast(o, d, &hit, maxDistance, layerMask, q);
}
std::vector<RaycastHit> Physics::RaycastAll(Vector3 o, Vector3 d, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
    return W().RaycastAll(o, d, maxDistance, layerMask, q);
}
bool Physics::SphereCast(Vector3 o, float r, Vector3 d, RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction q) {
    return W().SphereCast(o, r, d, &hit, maxDistance, layerMask, q);
}
std::vector<Collider*> Physics::OverlapSphere(Vector3 c, float r, int layerMask, QueryTriggerInteraction q) {
    return W().OverlapSphere(c, r, layerMask, q);
}
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) { W().IgnoreCollision(a, b, ignore); }
bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) { return W().GetIgnoreCollision(a, b); }
void Physics::Simulate(float step) { W().Simulate(step); }
void Physics::SyncTransforms() { W().SyncTransforms(); }
bool Physics::autoSimulation() { return W().autoSimulation; }
void Physics::setAutoSimulation(bool v) { W().autoSimulation = v; }
int Physics::defaultSolverIterations() { return W().defaultSolverIterations; }
// At least one iteration is kept. The value is stored before MarkIterations is called.
void Physics::setDefaultSolverIterations(int n) {
    W().defaultSolverIterations = std::max(1, n);
    W().impl().MarkIterations();
}
float Physics::bounceThreshold() { return W().bounceThreshold; }
// Negative speeds become 0; because of the argument order, NaN does too.
void Physics::setBounceThreshold(float v) { W().bounceThreshold = std::max(0.0f, v); }
bool Physics::queriesHitTriggers() { return W().queriesHitTriggers; }
void Physics::setQueriesHitTriggers(bool v) { W().queriesHitTriggers = v; }

}  // namespace engine
