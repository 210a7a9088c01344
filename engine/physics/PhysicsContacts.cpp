// Contacts: material combination and the internal-edge fix (contact-added callback), trigger and
// ignore filtering before the solver, collision and trigger events after the step, 2D triggers.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/MonoBehaviour.h"
#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {
namespace detail {

// Null for anything not tagged as a body. The tag is checked first because the user pointer holds
// a Collider on static objects and a Rigidbody on bodies.
Rigidbody* PhysicsImpl::BodyOf(const btCollisionObject* obj) {
    return obj->getUserIndex() == kTagBody ? static_cast<Rigidbody*>(obj->getUserPointer()) : nullptr;
}

// For a compound body, child i of the shape must be colliders_[i], so the two lists have to keep
// the same order. With three colliders, index 3 or -1 gives null. A body with a single plain shape
// ignores the index, which carries no child number there.
Collider* PhysicsImpl::ColliderOf(const btCollisionObject* obj, int childIndex) {
    switch (obj->getUserIndex()) {
        case kTagStatic: return static_cast<Collider*>(obj->getUserPointer());
        case kTagBody: {
            auto* rb = static_cast<Rigidbody*>(obj->getUserPointer());
            if (rb->colliders_.empty()) return nullptr;
            if (!rb->compound_) return rb->colliders_[0];
            if (childIndex >= 0 && childIndex < static_cast<int>(rb->colliders_.size())) return rb->colliders_[childIndex];
            return nullptr;
        }
        default: return nullptr;
    }
}

// The reverse of ColliderOf, though not one to one: the colliders of one body share its object.
// The result can be null, so callers check it.
const btCollisionObject* PhysicsImpl::ObjectOf(const Collider* c) {
    if (c->body_) return c->body_->body_.get();
    return c->staticObject_.get();
}

// --------------------------------------------------------------------------------------------
// Contact-added callback
// --------------------------------------------------------------------------------------------

// After the internal-edge fix has turned an edge contact's normal to the face normal, rebuild the
// contact of a sphere on that face exactly as on the face's plane.
static void RebuildSphereContact(btManifoldPoint& cp, const btCollisionObjectWrapper* sphereW,
                                 const btCollisionObjectWrapper* triW) {
    auto* sphere = static_cast<const btSphereShape*>(sphereW->getCollisionShape());
    auto* tri = static_cast<const btTriangleShape*>(triW->getCollisionShape());
    const btTransform& tt = triW->getWorldTransform();
    btVector3 a = tt * tri->m_vertices1[0], b = tt * tri->m_vertices1[1], c = tt * tri->m_vertices1[2];
    btVector3 fn = (b - a).cross(c - a);
    // The squared length of the cross product is the square of twice the area. A triangle this
    // thin has no usable normal, and the contact stays as it was.
    if (fn.length2() < 1e-12f) return;
    fn.normalize();
    const btVector3 n = cp.m_normalWorldOnB;
    // The winding of the triangle may point its normal either way; it is turned to the side the
    // contact pushes towards.
    if (fn.dot(n) < 0) fn = -fn;
    // 0.9999 is the cosine of about 0.8 degrees, so the contact is rebuilt only when its normal
    // already matches the face.
    if (fn.dot(n) < 0.9999f) return;  // a true edge or corner contact: leave it
    btVector3 centre = sphereW->getWorldTransform().getOrigin();
    float r = sphere->getRadius();
    // Signed height of the centre above the plane. With d = 0.30 and r = 0.35 the distance becomes
    // -0.05: the point on the triangle lies in the plane and the sphere's point 0.05 m beneath it.
    float d = (centre - a).dot(fn);
    cp.m_normalWorldOnB = fn;
    cp.m_positionWorldOnB = centre - fn * d;
    cp.m_positionWorldOnA = centre - fn * r;
    cp.m_distance1 = d - r;
    // Bullet recomputes the world positions of a kept contact from these local points, so leaving
    // the old ones would undo the rebuild at the next refresh. They are relative to the collision
    // objects, not to a child shape.
    cp.m_localPointA = sphereW->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnA);
    cp.m_localPointB = triW->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnB);
}

// Colliders without a material share one default instance, so the caller gets a usable reference
// even for a null collider.
static const PhysicMaterial& MaterialOf(const Collider* c) {
    static const PhysicMaterial kDefault;
    return c && c->sharedMaterial() ? *c->sharedMaterial() : kDefault;
}

// Runs while Bullet adds a contact point, before the solver sees it. The normal is corrected first
// because the slip speed, and with it the choice of friction, is measured against that normal.
// Material values are written afterwards, straight into the point.
bool ContactAddedCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                          const btCollisionObjectWrapper* w1, int part1, int index1) {
    // Internal edges: in convex-versus-mesh manifolds the mesh triangle is the second object.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
        if (w0->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE) RebuildSphereContact(cp, w0, w1);
    } else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        // No sphere rebuild here: RebuildSphereContact writes the triangle's data to side B, while
        // in this order the triangle is side A.
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
    }

    // Materials: static friction while the surfaces stick, dynamic friction while they slide.
    const Collider* c0 = PhysicsImpl::ColliderOf(w0->getCollisionObject(), index0);
    // Can be null when the child index matches no collider; MaterialOf then supplies the default.
    const Collider* c1 = PhysicsImpl::ColliderOf(w1->getCollisionObject(), index1);
    const PhysicMaterial& m0 = MaterialOf(c0);
    const PhysicMaterial& m1 = MaterialOf(c1);
    const btRigidBody* r0 = btRigidBody::upcast(w0->getCollisionObject());
    const btRigidBody* r1 = btRigidBody::upcast(w1->getCollisionObject());
    // Velocity of object 0 relative to object 1 at the contact; a side that is no rigid body adds
    // nothing. A wheel of radius 0.3 m rolling at 10 m/s spins at 33.3 rad/s, so its contact point
    // is at rest and counts as sticking, however fast the wheel travels.
    btVector3 rel(0, 0, 0);
    if (r0) rel += r0->getVelocityInLocalPoint(cp.getPositionWorldOnA() - r0->getCenterOfMassPosition());
    if (r1) rel -= r1->getVelocityInLocalPoint(cp.getPositionWorldOnB() - r1->getCenterOfMassPosition());
    const btVector3& n = cp.m_normalWorldOnB;
    // Removes the part along the normal, so a body that lands straight down is not taken for a
    // sliding one.
    btVector3 slip = rel - n * n.dot(rel);
    constexpr float kSlideSpeed = 0.05f;  // m/s of sliding above which dynamic friction applies
    bool sliding = slip.length2() > kSlideSpeed * kSlideSpeed;
    // Friction and bounce choose their rules separately. If one side asks for Average with 0.6 and
    // the other for Multiply with 0.5, Multiply wins and the friction is 0.3.
    PhysicMaterialCombine fr = PhysicMaterial::Stronger(m0.frictionCombine, m1.frictionCombine);
    PhysicMaterialCombine br = PhysicMaterial::Stronger(m0.bounceCombine, m1.bounceCombine);
    cp.m_combinedFriction = std::max(0.0f, PhysicMaterial::Combine(sliding ? m0.dynamicFriction : m0.staticFriction,
                                                                   sliding ? m1.dynamicFriction : m1.staticFriction, fr));
    // Maximum or Multiply can carry values outside the range through, so the result is held to
    // 0..1 to keep a bounce from adding speed.
    cp.m_combinedRestitution = Mathf::Clamp01(PhysicMaterial::Combine(m0.bounciness, m1.bounciness, br));
    // Compliance only against static surfaces (roads, kerbs, ramps): between two moving bodies a
    // soft contact would let light parts (a ragdoll's fingers) jitter against it. A contact already
    // pressed in deeper than a tyre gives is rigid again, so a heavy push (two bikes spawned into each
    // other) cannot sink a wheel through the road. This runs for every contact point on every step.
    constexpr float kMaxSoftDepth = 0.12f;  // m
    // Ends up as the material with the lowest positive stiffness, or null for a rigid contact.
    // Distance is negative in penetration: at -0.05 m a soft tyre still yields, at -0.15 m the
    // test fails and the contact is rigid.
    const PhysicMaterial* soft = nullptr;
    if ((!r0 || !r1 || r0->isStaticObject() || r1->isStaticObject()) && cp.getDistance() > -kMaxSoftDepth)
        for (const PhysicMaterial* m : {&m0, &m1})
            if (m->contactStiffness > 0 && (!soft || m->contactStiffness < soft->contactStiffness)) soft = m;
    if (soft) {
        // Without this flag the solver does not read the two values below.
        cp.m_contactPointFlags |= BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
        cp.m_combinedContactStiffness1 = soft->contactStiffness;
        cp.m_combinedContactDamping1 = std::max(0.0f, soft->contactDamping);
    }
    return true;
}

// --------------------------------------------------------------------------------------------
// Filters
// --------------------------------------------------------------------------------------------

bool PhysicsImpl::Ignored(const Collider* a, const Collider* b) const {
    // IgnoreCollision enters a pair in both lists, so one empty list already proves the answer and
    // searching the shorter list is enough. The const_cast serves just to match the element type;
    // nothing is modified.
    const auto& la = a->ignoredWith_;
    const auto& lb = b->ignoredWith_;
    if (la.empty() || lb.empty()) return false;
    const auto& shorter = la.size() <= lb.size() ? la : lb;
    Collider* other = const_cast<Collider*>(la.size() <= lb.size() ? b : a);
    return std::binary_search(shorter.begin(), shorter.end(), other, std::less<Collider*>());
}

// Fills one of two outputs: `list` for a body, out[0] for a static collider. Both are null for
// other objects. Callers can walk either kind without building a temporary vector.
void PhysicsImpl::CollidersOf(const btCollisionObject* o, const Collider* out[1], const std::vector<Collider*>*& list) {
    list = nullptr;
    out[0] = nullptr;
    if (Rigidbody* rb = PhysicsImpl::BodyOf(o)) list = &rb->colliders_;
    else if (o->getUserIndex() == kTagStatic) out[0] = static_cast<const Collider*>(o->getUserPointer());
}

// Both objects must be tagged as body or static, or a null collider would reach Ignored. A body
// with 2 colliders against one with 3 needs 6 ignored pairs; a single pair that still collides
// keeps the objects' overlap alive.
bool PhysicsImpl::AllPairsIgnored(const btCollisionObject* a, const btCollisionObject* b) const {
    const Collider* sa[1];
    const Collider* sb[1];
    const std::vector<Collider*>* la;
    const std::vector<Collider*>* lb;
    CollidersOf(a, sa, la);
    CollidersOf(b, sb, lb);
    size_t na = la ? la->size() : 1, nb = lb ? lb->size() : 1;
    // A body without colliders has no pair to ignore. Without this line the loops would run zero
    // times and answer true.
    if (na == 0 || nb == 0) return false;
    for (size_t i = 0; i < na; ++i)
        for (size_t k = 0; k < nb; ++k) {
            const Collider* x = la ? (*la)[i] : sa[0];
            const Collider* y = lb ? (*lb)[k] : sb[0];
            if (!Ignored(x, y)) return false;
        }
    return true;
}

// A cheap test for BeforeSolve: contacts need inspecting one by one only if an object has a
// trigger or an ignored partner.
bool PhysicsImpl::NeedsFilter(const btCollisionObject* o) {
    if (Rigidbody* rb = PhysicsImpl::BodyOf(o)) return rb->hasTrigger_ || rb->ignoreCount_ > 0;
    if (o->getUserIndex() == kTagStatic) {
        auto* c = static_cast<const Collider*>(o->getUserPointer());
        return c->isTrigger() || !c->ignoredWith_.empty();
    }
    return false;
}

// Decides whether two objects get a broadphase pair at all. It can refuse only whole objects, so a
// compound with some ignored colliders still gets its pair and BeforeSolve strips the single
// contact points.
bool PhysicsImpl::ShouldCollide(const btCollisionObject* a, const btCollisionObject* b) const {
    Rigidbody* ra = BodyOf(a);
    Rigidbody* rb = BodyOf(b);
    if ((ra && (!ra->detectCollisions_ || ra->colliders_.empty())) ||
        (rb && (!rb->detectCollisions_ || rb->colliders_.empty())))
        return false;
    // Dynamic means a body that is not kinematic; a static collider has no body and counts as
    // neither.
    bool dynA = ra && !ra->isKinematic_, dynB = rb && !rb->isKinematic_;
    if (!dynA && !dynB) {
        if (!ra && !rb) return false;  // two static colliders
        // Kinematic against static or kinematic: only triggers need the pair.
        bool ta = ra ? ra->hasTrigger_ : static_cast<const Collider*>(a->getUserPointer())->isTrigger();
        bool tb = rb ? rb->hasTrigger_ : static_cast<const Collider*>(b->getUserPointer())->isTrigger();
        if (!ta && !tb) return false;
    }
    size_t ia = ra ? ra->ignoreCount_ : static_cast<const Collider*>(a->getUserPointer())->ignoredWith_.size();
    size_t ib = rb ? rb->ignoreCount_ : static_cast<const Collider*>(b->getUserPointer())->ignoredWith_.size();
    // An ignored pair counts on both sides, so a zero on one side proves that none exists between
    // these two and saves the pairwise search.
    if (!ia || !ib) return true;
    if (ra && rb) {
        // A small table on `ra`, indexed by the other body's address with its low four bits
        // dropped. Two bodies can land in one slot, so the stored pointer is compared too. A newer
        // ignoreVersion_ makes an older answer fail the test and be worked out again.
        Rigidbody::IgnoreAnswer& memo =
            ra->ignoreAnswers_[(reinterpret_cast<uintptr_t>(rb) >> 4) % Rigidbody::kIgnoreAnswers];
        if (memo.other != rb || memo.version != ignoreVersion_) memo = {rb, ignoreVersion_, AllPairsIgnored(a, b)};
        return !memo.ignored;
    }
    // Pairs with a static collider are not memoised, since the table belongs to two bodies.
    return !AllPairsIgnored(a, b);
}

void PhysicsImpl::DropIgnoredOverlap(const Collider* a, const Collider* b) {
    // The filter is asked only when two objects first overlap: a pair made before their colliders
    // came to ignore each other (bodies created overlapping, then told to ignore) would stay, cost
    // a narrow phase every step and join the two bodies' islands. Drop it once every collider
    // pair between the two objects is ignored; the filter keeps it from coming back.
    const btCollisionObject* oa = ObjectOf(a);
    const btCollisionObject* ob = ObjectOf(b);
    // Colliders on the same body share one object, which has no pair with itself.
    if (!oa || !ob || oa == ob) return;
    // Bullet's pair cache takes non-const proxies; the objects are the world's own.
    btBroadphaseProxy* pa = const_cast<btCollisionObject*>(oa)->getBroadphaseHandle();
    btBroadphaseProxy* pb = const_cast<btCollisionObject*>(ob)->getBroadphaseHandle();
    if (!pa || !pb) return;
    btOverlappingPairCache* cache = world_->getPairCache();
    // findPair comes first because it is one lookup, while AllPairsIgnored may compare each
    // collider with each other one.
    if (!cache->findPair(pa, pb) || !AllPairsIgnored(oa, ob)) return;
    // The dispatcher is passed so that the pair's collision algorithm, and the contacts it owns,
    // are released with it.
    cache->removeOverlappingPair(pa, pb, dispatcher_.get());
}

// Removing and adding the object gives it a new broadphase proxy, so its overlaps are found afresh
// and the filter is asked about them. An object that is null or has no proxy is left alone.
void PhysicsImpl::RefreshBroadphase(btCollisionObject* obj) {
    if (!obj || !obj->getBroadphaseHandle()) return;
    if (auto* b = btRigidBody::upcast(obj)) {
        world_->removeRigidBody(b);
        world_->addRigidBody(b, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // addRigidBody gives the body the world's gravity, so zeroing it has to follow the
        // insertion.
        b->setGravity(btVector3(0, 0, 0));
    } else {
        world_->removeCollisionObject(obj);
        world_->addCollisionObject(obj, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    }
}

// Takes out the contact points the solver must not act on, and notes which triggers are touched on
// the way. It has to run after contacts are found and before they are solved; otherwise triggers
// and ignored colliders would push bodies for a step.
void PhysicsImpl::BeforeSolve() {
    // The solver changes these velocities, so the approach speed is saved now. GatherAndDispatch
    // uses it for relativeVelocity.
    for (Rigidbody* rb : bodies_)
        if (rb->body_) rb->preSolveVelocity_ = FromBt(rb->body_->getLinearVelocity());
    triggersNow_.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!NeedsFilter(o0) && !NeedsFilter(o1)) continue;
        // Runs backwards because removeContactPoint fills the gap with the last point. Removing
        // point 1 of 4 moves point 3 there, which has already been handled.
        for (int k = m->getNumContacts() - 1; k >= 0; --k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Collider* c0 = ColliderOf(o0, pt.m_index0);
            Collider* c1 = ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1) continue;
            if (c0->isTrigger_ || c1->isTrigger_) {
                // Only real contact counts as touching the trigger: a point with a 0.01 m gap
                // causes no event, yet it is removed below like the rest.
                if (pt.getDistance() <= 0 && !Ignored(c0, c1)) {
                    Pair p{MakeKey(c0, c1), c0, c1};
                    if (p.first->GetInstanceID() > p.second->GetInstanceID()) std::swap(p.first, p.second);
                    // Adds the pair once per contact point; GatherAndDispatch sorts and removes
                    // the repeats.
                    triggersNow_.push_back(p);
                }
                m->removeContactPoint(k);
            } else if (Ignored(c0, c1)) {
                m->removeContactPoint(k);
            }
        }
    }
}

// The lists hold raw pointers, so pairs of a collider that goes away have to leave them. No exit
// event is queued here. erase_if keeps the remaining order, which the merges in GatherAndDispatch
// depend on.
void PhysicsImpl::DropPairsOf(const Collider* c) {
    ForgetIgnoreAnswers();  // called whenever a collider joins, leaves or changes body
    auto has = [c](const Pair& p) { return p.first == c || p.second == c; };
    std::erase_if(triggersPrev_, has);
    std::erase_if(triggersNow_, has);
    std::erase_if(contactsPrev_, has);
}

// --------------------------------------------------------------------------------------------
// Events
// --------------------------------------------------------------------------------------------

namespace {

enum class Kind { TriggerEnter, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };

// Holds references, not raw pointers, because an earlier callback in the same batch may destroy
// either collider before this event's turn.
struct Event {
    Kind kind;
    Ref<Collider> self, other;
    Collision collision;  // for collision kinds, seen from `self`
};

// Calls fn for the active behaviours on the target's object and on the body's object, if that is
// another one. Without the comparison below, a collider sitting on its body's object would be told
// twice.
template <class Fn>
void ForReceivers(Component* target, Component* alsoOn, Fn&& fn) {
    GameObject* objects[2] = {target->gameObject(), alsoOn ? alsoOn->gameObject() : nullptr};
    if (objects[1] == objects[0]) objects[1] = nullptr;
    for (GameObject* go : objects) {
        if (!go) continue;
        for (MonoBehaviour* mb : go->GetComponents<MonoBehaviour>()) {
            if (!mb->isActiveAndEnabled()) continue;
            // Caught per behaviour, so one that throws a std::exception does not keep the others
            // from being called.
            try {
                fn(mb);
            } catch (const std::exception& e) {
                Debug::LogError(Str("exception in a physics callback of '", mb->name(), "': ", e.what()));
            }
        }
    }
}

}  // namespace

// Tells whether a behaviour on the collider's or body's object wants this kind of event, so that a
// Collision with its contact list is not built for nobody. The answer is cached on the collider.
// Disabled behaviours still count here; ForReceivers sorts them out when the event is delivered.
bool PhysicsImpl::HasReceivers(Collider* c, uint8_t kind) {
    // Fingerprint of the component lists involved: a change of size or of the last component.
    GameObject* go = c->gameObject();
    Rigidbody* rb = c->attachedRigidbody();
    GameObject* other = rb && rb->gameObject() != go ? rb->gameObject() : nullptr;
    // Packs both sizes into one number: 3 components here and 2 on the body's object give 3 + 2 *
    // 65536 = 131075.
    size_t count = go->components().size() + (other ? other->components().size() << 16 : 0);
    // back() needs a non-empty list; the collider itself is one of the components.
    const void* last = go->components().back().get();
    if (other) last = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(last) ^
                                                    reinterpret_cast<uintptr_t>(other->components().back().get()));
    // The version covers what the component lists cannot show, a behaviour changing which
    // collisions it ignores.
    const uint64_t clock = MonoBehaviour::ignoredCollisionsVersion();
    if (count != c->receiverCount_ || last != c->receiverLast_ || clock != c->receiverClock_) {
        c->receiverCount_ = count;
        c->receiverLast_ = last;
        c->receiverClock_ = clock;
        uint8_t kinds = 0;
        for (GameObject* g : {go, other})
            if (g)
                for (MonoBehaviour* mb : g->GetComponents<MonoBehaviour>()) kinds |= ~mb->ignoredCollisions();
        // The inverted masks also set bits with no meaning here, so just the three collision kinds
        // are kept.
        c->receiverKinds_ = kinds & (MonoBehaviour::kCollisionEnter | MonoBehaviour::kCollisionStay |
                                     MonoBehaviour::kCollisionExit);
    }
    return (c->receiverKinds_ & kind) != 0;
}

// A collider without a body is never awake, so a body sleeping on static ground makes a pair with
// no awake side.
static bool SideAwake(const Collider* c) {
    Rigidbody* rb = c->attachedRigidbody();
    return rb && !rb->IsSleeping();
}

// Compares this step's pairs with the last step's to find what began, lasted and ended. All events
// are queued first and delivered at the end, because callbacks may change colliders and the
// contact manifolds read here.
void PhysicsImpl::GatherAndDispatch() {
    static thread_local std::vector<Event> events;
    events.clear();

    // Triggers: pairs of sleeping bodies are not re-tested by Bullet; they keep their state.
    for (const Pair& p : triggersPrev_)
        if (!SideAwake(p.first) && !SideAwake(p.second)) triggersNow_.push_back(p);
    // Equal keys must be neighbours for unique, and the merge below needs ascending keys.
    // triggersPrev_ is already in order, being the sorted list of the step before.
    std::sort(triggersNow_.begin(), triggersNow_.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
    triggersNow_.erase(std::unique(triggersNow_.begin(), triggersNow_.end(),
                                   [](const Pair& a, const Pair& b) { return a.key == b.key; }),
                       triggersNow_.end());
    {
        // Walks both sorted lists side by side. With keys 2 and 5 now and 2 and 3 before, 2 is in
        // both and stays silent, 3 has ended and 5 has begun.
        size_t i = 0, k = 0;
        while (i < triggersNow_.size() || k < triggersPrev_.size()) {
            if (k == triggersPrev_.size() || (i < triggersNow_.size() && triggersNow_[i].key < triggersPrev_[k].key)) {
                const Pair& p = triggersNow_[i++];
                events.push_back({Kind::TriggerEnter, p.first, p.second, {}});
            } else if (i == triggersNow_.size() || triggersPrev_[k].key < triggersNow_[i].key) {
                const Pair& p = triggersPrev_[k++];
                events.push_back({Kind::TriggerExit, p.first, p.second, {}});
            } else {
                ++i;
                ++k;
            }
        }
        triggersPrev_.swap(triggersNow_);
        triggersNow_.clear();
    }

    // Collisions: touching points of pairs with at least one dynamic body.
    struct Rec {
        PairKey key;
        Collider* first;
        Collider* second;
        // Points into Bullet's own manifold, so a record is good only during this gathering; what
        // callbacks need is copied out by makeCollision.
        const btPersistentManifold* m;
        int point;
    };
    static thread_local std::vector<Rec> recs;
    recs.clear();
    float touch = facade.defaultContactOffset;
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        Rigidbody* b0 = BodyOf(m->getBody0());
        Rigidbody* b1 = BodyOf(m->getBody1());
        if (!(b0 && !b0->isKinematic_) && !(b1 && !b1->isKinematic_)) continue;
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Touching: within the contact offset, or pushed apart by the solver this step (a fast
            // body is stopped by the contact before the shapes meet).
            if (pt.getDistance() > touch && pt.getAppliedImpulse() <= 0) continue;
            Collider* c0 = ColliderOf(m->getBody0(), pt.m_index0);
            Collider* c1 = ColliderOf(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0->isTrigger_ || c1->isTrigger_) continue;
            // After this swap c0 may belong to the manifold's second body, which is why
            // makeCollision looks up the side again to orient the normal.
            if (c0->GetInstanceID() > c1->GetInstanceID()) std::swap(c0, c1);
            recs.push_back({MakeKey(c0, c1), c0, c1, m, k});
        }
    }
    // Brings the points of one pair together, even when they come from different manifolds.
    std::sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });

    auto makeCollision = [&](Collider* self, Collider* other, const Rec* begin, const Rec* end) {
        Collision c;
        c.collider = other;
        c.rigidbody = other->attachedRigidbody();
        c.thisCollider = self;
        Rigidbody* sb = self->attachedRigidbody();
        Rigidbody* ob = other->attachedRigidbody();
        Vector3 vs = sb ? sb->preSolveVelocity_ : Vector3::zero();
        Vector3 vo = ob ? ob->preSolveVelocity_ : Vector3::zero();
        // The other's velocity minus self's, before the solver: a body falling at -10 m/s onto
        // static ground sees +10.
        c.relativeVelocity = vo - vs;
        const btCollisionObject* selfObj = ObjectOf(self);
        for (const Rec* r = begin; r != end; ++r) {
            const btManifoldPoint& pt = r->m->getContactPoint(r->point);
            // Bullet's normal points from its second body to its first. Flipping it when self is
            // the second makes the normal, and the impulse along it, point towards self.
            float sign = r->m->getBody0() == selfObj ? 1.0f : -1.0f;
            ContactPoint cp;
            cp.normal = FromBt(pt.m_normalWorldOnB) * sign;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.separation = pt.getDistance();
            // Covers the push along the normal; friction impulses are not included.
            cp.impulse = cp.normal * pt.getAppliedImpulse();
            cp.thisCollider = self;
            cp.otherCollider = other;
            c.impulse += cp.impulse;
            c.contacts.push_back(cp);
        }
        return c;
    };

    static thread_local std::vector<Pair> now;
    now.clear();
    size_t k = 0;
    // The pair no longer has contact points, so an exit carries the colliders and bodies but no
    // contacts, impulse or velocity.
    auto emitExit = [&](const Pair& p) {
        Collision a, b;
        a.collider = p.second;
        a.rigidbody = p.second->attachedRigidbody();
        a.thisCollider = p.first;
        b.collider = p.first;
        b.rigidbody = p.first->attachedRigidbody();
        b.thisCollider = p.second;
        if (HasReceivers(p.first, MonoBehaviour::kCollisionExit))
            events.push_back({Kind::CollisionExit, p.first, p.second, std::move(a)});
        if (HasReceivers(p.second, MonoBehaviour::kCollisionExit))
            events.push_back({Kind::CollisionExit, p.second, p.first, std::move(b)});
    };
    for (size_t i = 0; i < recs.size();) {
        size_t j = i;
        while (j < recs.size() && recs[j].key == recs[i].key) ++j;
        Pair p{recs[i].key, recs[i].first, recs[i].second};
        while (k < contactsPrev_.size() && contactsPrev_[k].key < p.key) emitExit(contactsPrev_[k++]);
        // Old pairs with smaller keys have just been sent their exit, so the next old pair either
        // is this one or has a larger key.
        bool stay = k < contactsPrev_.size() && contactsPrev_[k].key == p.key;
        if (stay) ++k;
        bool awake = SideAwake(p.first) || SideAwake(p.second);
        // A lasting contact between sleeping sides is silent, while a new one is reported even if
        // both sleep.
        if (!stay || awake) {
            Kind kind = stay ? Kind::CollisionStay : Kind::CollisionEnter;
            const uint8_t bit = stay ? MonoBehaviour::kCollisionStay : MonoBehaviour::kCollisionEnter;
            if (HasReceivers(p.first, bit))
                events.push_back({kind, p.first, p.second, makeCollision(p.first, p.second, &recs[i], &recs[j])});
            if (HasReceivers(p.second, bit))
                events.push_back({kind, p.second, p.first, makeCollision(p.second, p.first, &recs[i], &recs[j])});
        }
        // Recorded whether or not an event was sent; a sleeping pair left out would look ended on
        // the next step. Keys are appended in ascending order, so contactsPrev_ stays sorted.
        now.push_back(p);
        i = j;
    }
    while (k < contactsPrev_.size()) emitExit(contactsPrev_[k++]);
    contactsPrev_.swap(now);

    if (events.empty()) return;
    // Callbacks may disable or destroy colliders: every reference is checked before its call.
    std::vector<Event> run;
    // The list moves to a local because `events` is shared by calls on this thread: a callback
    // that steps the simulation would clear it in the middle of the loop.
    run.swap(events);
    for (Event& e : run) {
        Collider* self = e.self.get();
        Collider* other = e.other.get();
        if (!self || !other) continue;
        // Collision events are queued per side, so they are delivered to self alone; trigger
        // events are queued once and handled for both sides below.
        Rigidbody* rb = self->attachedRigidbody();
        switch (e.kind) {
            case Kind::TriggerEnter:
            case Kind::TriggerExit: {
                bool enter = e.kind == Kind::TriggerEnter;
                // Both sides hear of it, each with the other collider.
                for (int side = 0; side < 2; ++side) {
                    Collider* me = side == 0 ? self : other;
                    Collider* them = side == 0 ? other : self;
                    // Checked again for each side, since the first side's callback may have
                    // destroyed a collider.
                    if (!e.self.get() || !e.other.get()) break;
                    ForReceivers(me, me->attachedRigidbody(), [&](MonoBehaviour* mb) {
                        if (enter) mb->OnTriggerEnter(*them);
                        else mb->OnTriggerExit(*them);
                    });
                }
                break;
            }
            case Kind::CollisionEnter:
                ForReceivers(self, rb, [&](MonoBehaviour* mb) { mb->OnCollisionEnter(e.collision); });
                break;
            case Kind::CollisionStay:
                ForReceivers(self, rb, [&](MonoBehaviour* mb) { mb->OnCollisionStay(e.collision); });
                break;
            case Kind::CollisionExit:
                ForReceivers(self, rb, [&](MonoBehaviour* mb) { mb->OnCollisionExit(e.collision); });
                break;
        }
    }
}

// --------------------------------------------------------------------------------------------
// 2D triggers
// --------------------------------------------------------------------------------------------

static bool Moving2D(const Collider2D* c) {
    Rigidbody2D* rb = c->attachedRigidbody();
    // Kinematic 2D bodies count as moving; a collider without a body, or with its simulation off,
    // does not.
    return rb && rb->simulated && rb->bodyType != RigidbodyType2D::Static;
}

// Separating-axis test of two convex quads.
static bool QuadsOverlap(const Vector2 a[4], const Vector2 b[4]) {
    // Looks for an axis on which the two shapes' shadows are apart. Two edges per quad suffice if
    // opposite sides are parallel, so corners must come in order around such a shape.
    for (const Vector2* quad : {a, b}) {
        for (int e = 0; e < 2; ++e) {
            Vector2 edge = quad[e + 1] - quad[e];
            // Left unnormalised: both quads are projected on the same axis, so its length does not
            // change the comparison.
            Vector2 axis(-edge.y, edge.x);
            float amin = 3.4e38f, amax = -3.4e38f, bmin = 3.4e38f, bmax = -3.4e38f;
            for (int i = 0; i < 4; ++i) {
                float pa = Vector2::Dot(a[i], axis), pb = Vector2::Dot(b[i], axis);
                amin = std::min(amin, pa);
                amax = std::max(amax, pa);
                bmin = std::min(bmin, pb);
                bmax = std::max(bmax, pb);
            }
            // Shadows 0..1 and 1..2 count as apart. An edge of zero length gives a zero axis with
            // equal projections, so a collapsed quad overlaps nothing.
            if (amax <= bmin || bmax <= amin) return false;  // touching edges do not overlap
        }
    }
    return true;
}

template <class Fn>
static void For2DReceivers(Collider2D* c, Fn&& fn) {
    Rigidbody2D* rb = c->attachedRigidbody();
    ForReceivers(c, rb, fn);
}

// Finds overlapping 2D pairs by sorting along x and sweeping, then compares them with the previous
// step's pairs as the 3D triggers do. Callbacks run last, when the new pair list is already
// stored.
void PhysicsImpl::Step2D() {
    // With no colliders left the step still has to run while old pairs exist, or their exits would
    // be lost.
    if (colliders2D_.empty() && pairs2DPrev_.empty()) return;
    struct Shape {
        Collider2D* c;
        Vector2 q[4];
        Vector2 lo, hi;
        bool moving;
    };
    static thread_local std::vector<Shape> shapes;
    shapes.clear();
    for (Collider2D* c : colliders2D_) {
        Shape s{c, {}, {}, {}, Moving2D(c)};
        c->GetCorners(s.q);
        s.lo = s.hi = s.q[0];
        for (int i = 1; i < 4; ++i) {
            s.lo = Vector2(std::min(s.lo.x, s.q[i].x), std::min(s.lo.y, s.q[i].y));
            s.hi = Vector2(std::max(s.hi.x, s.q[i].x), std::max(s.hi.y, s.q[i].y));
        }
        shapes.push_back(s);
    }
    // Sorted by left edge, so the inner loop can stop at the first shape that starts at or past
    // a's right edge. If a spans 0..2, a shape starting at 1 is tested and one starting at 3 ends
    // the search.
    std::sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.lo.x < b.lo.x; });
    std::vector<Pair2D> now;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& a = shapes[i];
        for (size_t j = i + 1; j < shapes.size() && shapes[j].lo.x < a.hi.x; ++j) {
            const Shape& b = shapes[j];
            // A pair needs a trigger and a moving side; two resting colliders are not reported
            // even if they overlap.
            if (!(a.c->isTrigger || b.c->isTrigger) || !(a.moving || b.moving)) continue;
            // A cheap test of the bounding boxes in y before the exact one, using the same rule
            // that touching is not overlapping.
            if (b.lo.y >= a.hi.y || a.lo.y >= b.hi.y) continue;
            if (!QuadsOverlap(a.q, b.q)) continue;
            Pair2D p{MakeKey(a.c, b.c), a.c, b.c};
            if (p.first->GetInstanceID() > p.second->GetInstanceID()) std::swap(p.first, p.second);
            now.push_back(p);
        }
    }
    // The merge needs key order, while the sweep found pairs in x order. No repeats arise, as each
    // i, j pair is visited once.
    std::sort(now.begin(), now.end(), [](const Pair2D& a, const Pair2D& b) { return a.key < b.key; });
    struct Ev {
        bool enter;
        Ref<Collider2D> a, b;
    };
    std::vector<Ev> evs;
    size_t i = 0, k = 0;
    while (i < now.size() || k < pairs2DPrev_.size()) {
        if (k == pairs2DPrev_.size() || (i < now.size() && now[i].key < pairs2DPrev_[k].key)) {
            evs.push_back({true, now[i].first, now[i].second});
            ++i;
        } else if (i == now.size() || pairs2DPrev_[k].key < now[i].key) {
            evs.push_back({false, pairs2DPrev_[k].first, pairs2DPrev_[k].second});
            ++k;
        } else {
            ++i;
            ++k;
        }
    }
    // Stored before any callback runs, so a collider unregistered by a callback is removed from
    // the current list and its exits are sent.
    pairs2DPrev_ = std::move(now);
    for (Ev& e : evs) {
        for (int side = 0; side < 2; ++side) {
            Collider2D* me = side == 0 ? e.a.get() : e.b.get();
            Collider2D* them = side == 0 ? e.b.get() : e.a.get();
            // An earlier callback may have destroyed either one; the rest of this event is then
            // dropped.
            if (!me || !them) break;
            For2DReceivers(me, [&](MonoBehaviour* mb) {
                if (e.enter) mb->OnTriggerEnter2D(*them);
                else mb->OnTriggerExit2D(*them);
            });
        }
    }
}

void PhysicsImpl::Unregister(Collider2D* c) {
    // Overlapping pairs end now, and both sides hear of it while the collider still exists.
    std::vector<Pair2D> ended;
    for (const Pair2D& p : pairs2DPrev_)
        if (p.first == c || p.second == c) ended.push_back(p);
    // The pairs leave the list before the callbacks below, so a callback that unregisters the
    // other collider does not send the same exit again.
    std::erase_if(pairs2DPrev_, [c](const Pair2D& p) { return p.first == c || p.second == c; });
    std::erase(colliders2D_, c);
    c->world_ = nullptr;
    for (const Pair2D& p : ended) {
        // The exit callbacks may destroy a collider too, so references replace the raw pointers
        // while both sides are told.
        Ref<Collider2D> a = p.first, b = p.second;
        for (int side = 0; side < 2; ++side) {
            Collider2D* me = side == 0 ? a.get() : b.get();
            Collider2D* them = side == 0 ? b.get() : a.get();
            if (!me || !them) break;
            For2DReceivers(me, [&](MonoBehaviour* mb) { mb->OnTriggerExit2D(*them); });
        }
    }
}

}  // namespace detail
}  // namespace engine
