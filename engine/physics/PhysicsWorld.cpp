/*
 * Runs 3D rigid body physics on Bullet and keeps it in step with the engine's transform hierarchy.
 * Components register with PhysicsImpl and raise dirty flags; Flush later turns those flags into
 * shapes, static objects, bodies and joints. SyncTransforms finds transform writes by comparing
 * stamps and moves the Bullet objects to match. Step runs both, adds the gathered forces and
 * gravity as velocity changes, lets Bullet solve and integrate through the hooks of HookedWorld,
 * and writes the poses back to the transforms. The order of bodies_, parents before children, and
 * the recorded stamps are shared by these passes, so a change to either affects all of them.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/physics/internal/PhysicsImpl.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

// ============================================================================================
// PhysicsWorld (facade)
// ============================================================================================

PhysicsWorld::PhysicsWorld(Engine& e) : Module(e), impl_(std::make_unique<detail::PhysicsImpl>(*this, e)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep(float dt) {
    if (autoSimulation) Simulate(dt);
}
Vector3 PhysicsWorld::gravity() const { return impl_->gravity_; }
// A non-finite gravity would spread into the velocity of each body that uses gravity at the next
// step. Bodies are woken because Step skips a sleeping body without input, so a resting one would
// not react to the new value.
void PhysicsWorld::setGravity(Vector3 g) {
    if (!g.IsFinite()) {
        Debug::LogError("Physics gravity must be finite; the change is ignored");
        return;
    }
    impl_->gravity_ = g;
    for (Rigidbody* rb : impl_->bodies_) impl_->Wake(rb);
}
void PhysicsWorld::UpdateTriggers2D() { impl_->Step2D(); }

void PhysicsWorld::Simulate(float dt) {
    // The negated comparison is also true for NaN, so zero, negative and NaN steps are dropped
    // here and infinity by the second test. A dropped step changes neither the step count nor the
    // simulated time.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    impl_->Step(dt);
}
void PhysicsWorld::SyncTransforms() {
    // Flush comes first so that newly registered bodies and colliders have Bullet objects before
    // their transforms are compared. SyncTransforms flushes again by itself for the rebuilds it
    // discovers.
    impl_->Flush();
    impl_->SyncTransforms();
}
long PhysicsWorld::stepCount() const { return impl_->steps_; }
double PhysicsWorld::simulatedTime() const { return impl_->time_; }

// Folds the raw bits of each body's pose and velocities into one number, for comparing the state
// of two runs. The hash depends on the order of bodies_ and on exact bits: even 0.0 and -0.0 give
// different results. Bodies not yet built are left out.
uint64_t PhysicsWorld::StateHash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (Rigidbody* rb : impl_->bodies_) {
        if (!rb->body_) continue;
        const btTransform& x = rb->body_->getWorldTransform();
        for (int i = 0; i < 3; ++i) mix(x.getOrigin()[i]);
        btQuaternion q = x.getRotation();
        for (int i = 0; i < 4; ++i) mix(q[i]);
        for (int i = 0; i < 3; ++i) mix(rb->body_->getLinearVelocity()[i]);
        for (int i = 0; i < 3; ++i) mix(rb->body_->getAngularVelocity()[i]);
    }
    return h;
}

namespace detail {

// ============================================================================================
// Helpers
// ============================================================================================

uint64_t ChainStamp(const Transform* t, const Transform* stopAt) {
    uint64_t s = 0x9e3779b97f4a7c15ull;
    for (; t && t != stopAt; t = t->parent()) {
        s ^= reinterpret_cast<uintptr_t>(t) + 0x9e3779b97f4a7c15ull + (s << 6) + (s >> 2);
        s = s * 0x100000001b3ull + t->version();
    }
    return s;
}

// Number of ancestors: 0 for a root, 1 for its child. It is the sort key that puts parent bodies
// before child bodies in bodies_.
static int Depth(const Transform* t) {
    int d = 0;
    for (t = t->parent(); t; t = t->parent()) ++d;
    return d;
}

// Bullet gives static and kinematic objects a negative island tag, so a joint between such a body
// A and a dynamic body B belongs to B's island. If both tags are negative the result is negative
// too, and the constraint sorts ahead of the real islands.
int ConstraintIsland(const btTypedConstraint* c) {
    const btCollisionObject& a = c->getRigidBodyA();
    return a.getIslandTag() >= 0 ? a.getIslandTag() : c->getRigidBodyB().getIslandTag();
}

// Solves each simulation island with the solver iterations its bodies ask for (the largest among
// them), as the common engine does: a ragdoll asking for 4 is not solved with the 20 of a bike
// elsewhere in the world. Small islands asking for the same count are batched into one solve.
class IslandSolver final : public btSimulationIslandManager::IslandCallback {
public:
    // The pointers are borrowed for one solveConstraints call. The cursor goes back to the start
    // because processIsland only moves it forwards. The batches are kept from step to step, so
    // their vectors reuse their memory.
    void Setup(btConstraintSolver* solver, btDispatcher* dispatcher, btIDebugDraw* draw, int fallback,
               btContactSolverInfo* info, btTypedConstraint** sorted, int count) {
        solver_ = solver;
        dispatcher_ = dispatcher;
        draw_ = draw;
        fallback_ = fallback;
        info_ = info;
        sorted_ = sorted;
        count_ = count;
        cursor_ = 0;
    }

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                       int islandId) override {
        if (islandId < 0) {  // islands not split: everything at once
            solver_->solveGroup(bodies, numBodies, manifolds, numManifolds, count_ ? sorted_ : nullptr, count_,
                                *info_, draw_, dispatcher_);
            return;
        }
        // The constraints are sorted by island and islands come in increasing order.
        while (cursor_ < count_ && ConstraintIsland(sorted_[cursor_]) < islandId) ++cursor_;
        // The cursor now stands on this island's first constraint. With sorted tags -1, 2, 2, 5
        // and island 2, the first loop skips one entry, so first is 1 and the second loop ends at
        // 3; island 5 then starts from there.
        int first = cursor_;
        while (cursor_ < count_ && ConstraintIsland(sorted_[cursor_]) == islandId) ++cursor_;
        // The largest request among the dynamic bodies wins, since fewer iterations would
        // short-change the body that asked for more. An island in which no body gives a positive
        // count uses the fallback.
        int iterations = 0;
        for (int i = 0; i < numBodies; ++i)
            if (Rigidbody* rb = PhysicsImpl::BodyOf(bodies[i]); rb && !rb->isKinematic())
                iterations = std::max(iterations, rb->solverIterations());
        if (iterations == 0) iterations = fallback_;
        Batch& b = BatchFor(iterations);
        // The pointers are copied because the solve may be put off until after this call has
        // returned, when the arrays passed in can no longer be relied on.
        b.bodies.insert(b.bodies.end(), bodies, bodies + numBodies);
        b.manifolds.insert(b.manifolds.end(), manifolds, manifolds + numManifolds);
        b.constraints.insert(b.constraints.end(), sorted_ + first, sorted_ + cursor_);
        // The test comes after a whole island has been added, so an island is not split and a
        // batch can exceed the limit. A sum of 24 keeps waiting, 25 is solved at once.
        if (static_cast<int>(b.constraints.size() + b.manifolds.size()) > kBatchSize) Solve(b);
    }

    // Solves what is left in batches that did not reach the limit. It has to follow the last
    // island: without it those islands would go unsolved in this step, and their pointers would
    // stay in the batch into the next one.
    void Finish() {
        for (Batch& b : batches_)
            if (!b.bodies.empty()) Solve(b);
    }

private:
    // Islands are solved together until a batch holds this many constraints and contact
    // manifolds. Every iteration sweeps a batch's rows and bodies: a batch of a few bikes or one
    // ragdoll stays in the first-level cache through its 30 or 4 iterations, where Bullet's usual
    // 128 (all sixteen bikes of a race, or four ragdolls) missed it on nearly every row. Islands
    // share no bodies, so batching changes only where the rows sit, not the results.
    static constexpr int kBatchSize = 24;
    struct Batch {
        int iterations = 0;
        std::vector<btCollisionObject*> bodies;
        std::vector<btPersistentManifold*> manifolds;
        std::vector<btTypedConstraint*> constraints;
    };
    // There is one batch per distinct iteration count, found by linear search. The returned
    // reference is good until the next call, because push_back may move the batches; processIsland
    // finishes with it before that.
    Batch& BatchFor(int iterations) {
        for (Batch& b : batches_)
            if (b.iterations == iterations) return b;
        batches_.push_back({iterations, {}, {}, {}});
        return batches_.back();
    }
    void Solve(Batch& b) {
        // Works on a copy so that this batch's iteration count does not change the info shared by
        // the other batches and by allSolved.
        btContactSolverInfo info = *info_;
        info.m_numIterations = b.iterations;
        solver_->solveGroup(b.bodies.data(), static_cast<int>(b.bodies.size()), b.manifolds.data(),
                            static_cast<int>(b.manifolds.size()), b.constraints.data(),
                            static_cast<int>(b.constraints.size()), info, draw_, dispatcher_);
        // Clearing keeps the capacity and marks the batch as empty, which is what Finish tests.
        b.bodies.clear();
        b.manifolds.clear();
        b.constraints.clear();
    }

    btConstraintSolver* solver_ = nullptr;
    btDispatcher* dispatcher_ = nullptr;
    btIDebugDraw* draw_ = nullptr;
    int fallback_ = 1;
    btContactSolverInfo* info_ = nullptr;
    btTypedConstraint** sorted_ = nullptr;
    int count_ = 0;
    int cursor_ = 0;
    std::vector<Batch> batches_;
};

HookedWorld::HookedWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                         PhysicsImpl* impl)
    : btDiscreteDynamicsWorld(d, b, s, c), impl_(impl), islands_(std::make_unique<IslandSolver>()) {}
HookedWorld::~HookedWorld() = default;

void HookedWorld::solveConstraints(btContactSolverInfo& info) {
    // Runs ahead of the sorting and solving, so what it changes is seen by this solve.
    impl_->BeforeSolve();
    // As btDiscreteDynamicsWorld::solveConstraints, with islands solved by IslandSolver.
    const int n = getNumConstraints();
    m_sortedConstraints.resize(n);
    for (int i = 0; i < n; ++i) m_sortedConstraints[i] = m_constraints[i];
    // processIsland walks the constraints once with a forward cursor, which works only if they are
    // in increasing island order.
    m_sortedConstraints.quickSort(
        [](const btTypedConstraint* a, const btTypedConstraint* b) { return ConstraintIsland(a) < ConstraintIsland(b); });
    // An empty array has no element 0 to take the address of, hence the null pointer when there
    // are no constraints.
    islands_->Setup(m_constraintSolver, getDispatcher(), getDebugDrawer(), impl_->facade.defaultSolverIterations, &info,
                    n ? &m_sortedConstraints[0] : nullptr, n);
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, islands_.get());
    // Partly filled batches are solved here, before allSolved tells the solver that the step's
    // solving is over.
    islands_->Finish();
    m_constraintSolver->allSolved(info, m_debugDrawer);
}
void HookedWorld::integrateTransforms(btScalar timeStep) {
    // Bullet calls this after the constraint solve, so the limits also cover the spin that
    // contacts and joints have just added.
    impl_->BeforeIntegrate();
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}

// Solved angular velocities: locked local axes removed, the speed limit applied; the pose is then
// integrated from these.
void PhysicsImpl::BeforeIntegrate() {
    for (Rigidbody* rb : bodies_) {
        btRigidBody* b = rb->body_.get();
        if (!b || rb->isKinematic_ || !b->isActive()) continue;
        // Most of the work is skipped for a body with no locked axis and no finite limit. Written
        // as a negated comparison, the test also treats a NaN limit as no limit.
        if (rb->localLocks_ == LocalAxes::None && !(rb->maxAngularVelocity_ < Mathf::Infinity)) continue;
        btVector3 w = b->getAngularVelocity();
        const btMatrix3x3& basis = b->getWorldTransform().getBasis();
        for (int k = 0; k < 3; ++k)
            if (Has(rb->localLocks_, static_cast<LocalAxes>(1 << k))) {
                // Column k of the basis is the body's local axis k in world space; subtracting the
                // projection removes the spin about it. With axis (0, 1, 0), an angular velocity
                // of (1, 2, 3) becomes (1, 0, 3).
                btVector3 axis = basis.getColumn(k);
                w -= axis * axis.dot(w);
            }
        float w2 = w.length2();
        // Scaling keeps the direction of the spin: at a speed of 10 with a limit of 7 the factor
        // is 0.7. Because w2 must exceed a square, it is above zero here and the division is
        // defined.
        if (w2 > rb->maxAngularVelocity_ * rb->maxAngularVelocity_) w *= rb->maxAngularVelocity_ / std::sqrt(w2);
        b->setAngularVelocity(w);
    }
}

bool BroadphaseFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Objects without one of the layer's tags get Bullet's usual test, in which each side's mask
    // must accept the other's group. Pairs tagged on both sides are decided by ShouldCollide.
    if (!a || !b || a->getUserIndex() == kTagNone || b->getUserIndex() == kTagNone) {
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    }
    return impl_->ShouldCollide(a, b);
}

bool ContactAddedCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                          const btCollisionObjectWrapper* w1, int part1, int index1);

PhysicsImpl::PhysicsImpl(PhysicsWorld& f, Engine& e) : facade(f), engine(e) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps plain pointers to the four objects made above it, so they have to exist
    // first and outlive it.
    world_ = std::make_unique<HookedWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get(), this);
    world_->setGravity(btVector3(0, 0, 0));  // gravity is applied by the layer, as a velocity change
    // Bullet then refreshes the bounding boxes of active objects only. Sleeping static colliders
    // cost nothing per step, but code that moves one must update its box itself, as SyncTransforms
    // does.
    world_->setForceUpdateAllAabbs(false);
    world_->setLatencyMotionStateInterpolation(false);
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    btContactSolverInfo& si = world_->getSolverInfo();
    si.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    si.m_numIterations = facade.defaultSolverIterations;
    // This callback is a Bullet global shared by every world in the process. Bullet calls it for
    // contacts where an object carries CF_CUSTOM_MATERIAL_CALLBACK, which is why both static
    // objects and bodies are given that flag.
    gContactAddedCallback = ContactAddedCallback;
}

PhysicsImpl::~PhysicsImpl() {
    // The engine destroys modules before objects: detach every component so that their later
    // OnDisable/OnDestroy find no world.
    for (ConfigurableJoint* j : joints_) {
        // Joints go first because a Bullet constraint refers to its two rigid bodies, which are
        // destroyed further down.
        DestroyJoint(j);
        j->world_ = nullptr;
    }
    for (Collider* c : colliders_) {
        if (c->staticObject_) world_->removeCollisionObject(c->staticObject_.get());
        c->staticObject_.reset();
        c->body_ = nullptr;
        c->world_ = nullptr;
    }
    for (Rigidbody* rb : bodies_) {
        if (rb->body_) {
            // The velocities outlive the Bullet body: RebuildBody starts a new body from the
            // pending values.
            rb->pendingVelocity_ = FromBt(rb->body_->getLinearVelocity());
            rb->pendingAngularVelocity_ = FromBt(rb->body_->getAngularVelocity());
            world_->removeRigidBody(rb->body_.get());
        }
        // The body goes before the compound because it holds a plain pointer to that shape.
        rb->body_.reset();
        rb->compound_.reset();
        rb->colliders_.clear();
        rb->joints_.clear();
        rb->world_ = nullptr;
    }
    for (Collider2D* c : colliders2D_) c->world_ = nullptr;
}

// ============================================================================================
// Registration
// ============================================================================================

void PhysicsImpl::Register(Rigidbody* rb) {
    rb->world_ = &facade;
    rb->depth_ = Depth(rb->transform());
    // upper_bound puts the body after those of equal depth, so registration order is kept among
    // equals and parents still precede children. Step relies on this when it writes poses back: a
    // parent's write moves its child's transform, and the child's own write must come later.
    auto at = std::upper_bound(bodies_.begin(), bodies_.end(), rb,
                               [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
    bodies_.insert(at, rb);
    rb->structureDirty_ = true;
    // Colliders below may now belong to this body (marked at the next Flush, once for a whole
    // ragdoll or prefab of nested bodies), joints may now be buildable.
    attachScans_.push_back(rb);
    // A joint that could not be built before may have been waiting for this body, so the next
    // Flush tries it again.
    for (ConfigurableJoint* j : joints_)
        if (!j->constraint_) j->needsBuild_ = true;
    structureDirty_ = iterationsDirty_ = true;
}

void PhysicsImpl::Unregister(Rigidbody* rb) {
    // The loop walks a copy, so it does not depend on rb->joints_ staying unchanged while
    // DestroyJoint runs.
    std::vector<ConfigurableJoint*> js = rb->joints_;
    for (ConfigurableJoint* j : js) {
        DestroyJoint(j);
        j->needsBuild_ = true;
    }
    if (rb->body_) {
        // Saves the motion before the Bullet body goes away, so that registering the component
        // again continues with the same velocities.
        rb->pendingVelocity_ = FromBt(rb->body_->getLinearVelocity());
        rb->pendingAngularVelocity_ = FromBt(rb->body_->getAngularVelocity());
        world_->removeRigidBody(rb->body_.get());
    }
    for (Collider* c : rb->colliders_) {
        DropPairsOf(c);
        c->body_ = nullptr;
        c->childIndex_ = -1;
        // The colliders stay registered. At the next Flush each looks for a body again and either
        // joins one further up the hierarchy or becomes a static object.
        c->attachDirty_ = true;
    }
    rb->colliders_.clear();
    rb->body_.reset();
    rb->compound_.reset();
    std::erase(bodies_, rb);
    std::erase(attachScans_, rb);
    rb->world_ = nullptr;
    structureDirty_ = iterationsDirty_ = true;
}

void PhysicsImpl::Register(Collider* c) {
    c->world_ = &facade;
    c->attachDirty_ = true;
    colliders_.push_back(c);
    structureDirty_ = true;
}

void PhysicsImpl::Unregister(Collider* c) {
    // staticGroups_ holds plain pointers to colliders without a body, so the groups must be remade
    // before they are read again. The test has to come before c->body_ is cleared below.
    if (!c->body_) staticGroupsDirty_ = true;
    DropPairsOf(c);
    // Ignoring is mutual: each collider stands in the other's list, so c must be taken out of
    // every partner's list or a dangling pointer would remain. The lists are sorted by address,
    // which is what makes lower_bound valid.
    for (Collider* other : c->ignoredWith_) {
        auto& list = other->ignoredWith_;
        auto at = std::lower_bound(list.begin(), list.end(), c, std::less<Collider*>());
        if (at != list.end() && *at == c) list.erase(at);
        if (other->body_) --other->body_->ignoreCount_;
    }
    // A body's ignoreCount_ is the sum of the list lengths of its colliders. If c ignored three
    // others, its body loses 3 here, while each partner's body lost 1 per partner in the loop
    // above.
    if (c->body_) c->body_->ignoreCount_ -= static_cast<int>(c->ignoredWith_.size());
    c->ignoredWith_.clear();
    if (Rigidbody* rb = c->body_) {
        std::erase(rb->colliders_, c);
        c->body_ = nullptr;
        c->childIndex_ = -1;
        RebuildBody(rb);  // at once: the compound must not keep this collider's shape
    }
    if (c->staticObject_) {
        world_->removeCollisionObject(c->staticObject_.get());
        c->staticObject_.reset();
    }
    std::erase(colliders_, c);
    c->world_ = nullptr;
}

void PhysicsImpl::Register(ConfigurableJoint* j) {
    j->world_ = &facade;
    j->needsBuild_ = true;
    joints_.push_back(j);
    structureDirty_ = true;
}

void PhysicsImpl::Unregister(ConfigurableJoint* j) {
    DestroyJoint(j);
    std::erase(joints_, j);
    j->world_ = nullptr;
}

void PhysicsImpl::Register(Collider2D* c) {
    c->world_ = &facade;
    colliders2D_.push_back(c);
}

// ============================================================================================
// Set-up changes
// ============================================================================================

Rigidbody* PhysicsImpl::NearestBody(const Collider* c, const PhysicsWorld* w) {
    // The search starts at the collider's own object and takes the first body registered with this
    // world. A body that is not registered is passed over, so the collider can belong to one
    // higher up; null means the collider is static.
    for (const Transform* t = c->transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->world_ == w) return rb;
    return nullptr;
}

// World pose of a collider's shape centre.
void PhysicsImpl::ColliderWorldPose(const Collider* c, Vector3 center, Vector3& pos, Quaternion& rot) {
    const Transform* t = c->transform();
    rot = t->rotation();
    // The centre is scaled per axis first and rotated afterwards. With centre (1, 0, 0), scale (2,
    // 1, 1), no rotation and position (5, 0, 0), the result is (7, 0, 0).
    pos = t->position() + rot * Vector3::Scale(center, t->lossyScale());
}

// Groups the colliders without a body by parent, or by their own transform if they are roots, so
// that SyncTransforms can dismiss a whole group by comparing two stamps. It is repeated when
// static colliders come or go and when the hierarchy version changes.
void PhysicsImpl::RegroupStatics() {
    staticGroupsDirty_ = false;
    staticGroupsHierarchy_ = Transform::hierarchyVersion();
    std::unordered_map<Transform*, size_t> index;
    staticGroups_.clear();
    for (Collider* c : colliders_) {
        if (c->body_) continue;
        Transform* parent = c->transform()->parent() ? c->transform()->parent() : c->transform();
        // The size is read before anything is appended, so for a new parent it is the index its
        // group is about to get; for a known parent the stored index is kept.
        auto [it, fresh] = index.try_emplace(parent, staticGroups_.size());
        if (fresh) staticGroups_.push_back(StaticGroup{parent, 0, 0, {}});
        staticGroups_[it->second].members.push_back(c);
    }
}

// Applies all pending set-up changes in dependency order: marks for reattachment, shapes, collider
// ownership, bodies, then joints. The flag is cleared up front so that a change raised during the
// pass stays pending for the next one.
void PhysicsImpl::Flush() {
    if (!structureDirty_) return;
    structureDirty_ = false;

    // Bodies registered since the last Flush: the colliders below each may now attach to it. A
    // body below another newly registered one is covered by that one's walk, so each subtree is
    // walked once (bodies of a new ragdoll would otherwise each walk everything below them).
    if (!attachScans_.empty()) {
        for (Rigidbody* rb : attachScans_) rb->attachScan_ = true;
        for (Rigidbody* rb : attachScans_) {
            bool covered = false;
            for (Transform* t = rb->transform()->parent(); t && !covered; t = t->parent())
                if (auto* up = t->gameObject()->GetComponent<Rigidbody>(); up && up->attachScan_) covered = true;
            if (!covered)
                for (Collider* c : rb->GetComponentsInChildren<Collider>(true)) c->attachDirty_ = true;
        }
        // The marks are taken off only after all walks, because the test for covered bodies reads
        // them. With a pelvis, thigh and shin registered together, only the pelvis walks its
        // subtree.
        for (Rigidbody* rb : attachScans_) rb->attachScan_ = false;
        attachScans_.clear();
    }

    for (Collider* c : colliders_) {
        if (c->shapeDirty_) {
            Vector3 scale = c->transform()->lossyScale();
            c->ownedShape_.reset();
            // A non-finite scale leaves the collider without a shape: RebuildBody then drops it
            // from the body's list, and no static object is made for it.
            c->shape_ = scale.IsFinite() ? c->BuildShape(scale, c->ownedShape_) : nullptr;
            c->builtScale_ = scale;
            c->shapeDirty_ = false;
            c->attachDirty_ = true;
            if (c->body_) c->body_->structureDirty_ = true;
            // A static object is tied to the shape it was made with. Removing it makes the
            // ownership test below find none, so a new one is created with the new shape.
            if (c->staticObject_) {
                world_->removeCollisionObject(c->staticObject_.get());
                c->staticObject_.reset();
            }
        }
        if (!c->attachDirty_) continue;
        c->attachDirty_ = false;
        Rigidbody* target = NearestBody(c, &facade);
        // A collider that may not sit on a body is taken off it and left out of the simulation,
        // and the error is logged once per collider.
        if (target && !c->allowedOnBody()) {
            if (!(c->reportedNotOnBody_)) {
                Debug::LogError(Str("MeshCollider on '", c->name(), "' is part of the moving body '", target->name(),
                                    "': triangle meshes are static only; use box, sphere or capsule colliders "
                                    "on bodies. The mesh is left out."));
                c->reportedNotOnBody_ = true;
            }
            target = nullptr;
            if (c->body_) {
                Rigidbody* rb = c->body_;
                std::erase(rb->colliders_, c);
                c->body_ = nullptr;
                rb->structureDirty_ = true;
                ForgetIgnoreAnswers();
            }
            continue;
        }
        // True when the collider changes owner, or is static without an object yet. A collider
        // that stays on its body falls through to the branch that only asks for a rebuild.
        if (c->body_ != target || (!target && !c->staticObject_)) {
            if (Rigidbody* old = c->body_) {
                std::erase(old->colliders_, c);
                old->structureDirty_ = true;
                c->body_ = nullptr;
            }
            if (c->staticObject_) {
                world_->removeCollisionObject(c->staticObject_.get());
                c->staticObject_.reset();
            }
            DropPairsOf(c);
            if (target) {
                c->body_ = target;
                target->colliders_.push_back(c);
                target->structureDirty_ = true;
                // Keeps the body's sum of ignore list lengths right from the moment the collider
                // joins; RebuildBody counts it afresh afterwards.
                target->ignoreCount_ += static_cast<int>(c->ignoredWith_.size());
            }
        } else if (target) {
            target->structureDirty_ = true;  // e.g. trigger flag changed
        }
        if (!target && c->shape_) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(c->shape_);
            Vector3 p;
            Quaternion q;
            ColliderWorldPose(c, c->shapeCenter(), p, q);
            obj->setWorldTransform(btTransform(ToBt(q), ToBt(p)));
            int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
            if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            obj->setCollisionFlags(flags);
            obj->setUserIndex(kTagStatic);
            obj->setUserPointer(c);
            // Asleep, Bullet leaves its bounding box alone every step; a moved static collider
            // updates its own box when its transform is synchronised.
            if (!facade.checkEveryStaticCollider) obj->setActivationState(ISLAND_SLEEPING);
            world_->addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
            c->staticObject_ = std::move(obj);
            staticGroupsDirty_ = true;
            // Records the pose the object was created with; otherwise the next SyncTransforms
            // would take the collider as moved.
            c->chainStamp_ = ChainStamp(c->transform());
        }
    }

    // Bodies are rebuilt before joints are built, so a joint made in the same pass finds the
    // Bullet bodies it connects.
    for (Rigidbody* rb : bodies_)
        if (rb->structureDirty_) RebuildBody(rb);
    for (ConfigurableJoint* j : joints_)
        if (j->needsBuild_) BuildJoint(j);
}

// Volume, centre and inertia of one collider relative to the body's actor frame.
struct MassPart {
    float volume;
    Vector3 center;      // actor frame
    Quaternion rotation; // actor frame
    // Inertia for 1 kg about the part's own centre and along its own shape axes; RebuildBody turns
    // and shifts it to the body.
    Vector3 inertiaPerMass;
};

// Remakes a body's shape, mass properties and Bullet state from its current colliders. An existing
// btRigidBody is reused, so pointers to it stay valid, and its pose and motion carry over. It
// leaves the world while its shape changes and is added again at the end.
void PhysicsImpl::RebuildBody(Rigidbody* rb) {
    rb->structureDirty_ = false;
    rb->massDirty_ = false;
    const Transform* t = rb->transform();

    // Actor pose: the live body's, or the transform's for a new body.
    Vector3 actorPos = t->position();
    Quaternion actorRot = t->rotation();
    Vector3 v = rb->pendingVelocity_, w = rb->pendingAngularVelocity_;
    bool wasLive = rb->body_ != nullptr;
    if (wasLive) {
        // A live body is ahead of its transform's recorded state, so its pose and velocities come
        // from Bullet; the transform and pending velocities serve new bodies only.
        ActorPose(rb, actorPos, actorRot);
        v = FromBt(rb->body_->getLinearVelocity());
        w = FromBt(rb->body_->getAngularVelocity());
        if (rb->body_->isInWorld()) world_->removeRigidBody(rb->body_.get());
    }
    // A quaternion of nearly zero length cannot be inverted or normalised, so it is treated like a
    // non-finite one. The reported_ bit limits the error to one per body.
    if (!actorPos.IsFinite() || !actorRot.IsFinite() || Quaternion::Dot(actorRot, actorRot) < 1e-12f) {
        if (!(rb->reported_ & kReportPose)) {
            Debug::LogError(Str("Rigidbody on '", rb->name(),
                                "': its transform has a non-finite position or rotation; the body starts at "
                                "the origin instead"));
            rb->reported_ |= kReportPose;
        }
        actorPos = Vector3::zero();
        actorRot = Quaternion::identity();
    }
    Quaternion invActor = Quaternion::Inverse(actorRot);

    // Colliders with shapes, in child order.
    std::erase_if(rb->colliders_, [](Collider* c) { return !c->shape_; });
    std::vector<MassPart> parts;
    rb->hasTrigger_ = false;
    // Starts false for a body without colliders; otherwise it stays true only while each collider
    // is a trigger. ApplyMassProps then switches off the contact response of the whole body.
    rb->allTrigger_ = !rb->colliders_.empty();
    rb->ignoreCount_ = 0;
    // Runs parallel to colliders_: rel[i] is the pose of collider i in the actor frame.
    std::vector<std::pair<Vector3, Quaternion>> rel;
    for (size_t i = 0; i < rb->colliders_.size(); ++i) {
        Collider* c = rb->colliders_[i];
        // The index must match the order in which children are added to the compound below.
        c->childIndex_ = static_cast<int>(i);
        // The stamp stops at the body, so the body's own movement does not look like a collider
        // that moved relative to it.
        c->chainStamp_ = ChainStamp(c->transform(), t);
        rb->hasTrigger_ |= c->isTrigger_;
        rb->allTrigger_ &= c->isTrigger_;
        rb->ignoreCount_ += static_cast<int>(c->ignoredWith_.size());
        Vector3 p;
        Quaternion q;
        ColliderWorldPose(c, c->shapeCenter(), p, q);
        Vector3 lp = invActor * (p - actorPos);
        Quaternion lq = (invActor * q).normalized();
        rel.emplace_back(lp, lq);
        // Triggers contribute neither mass nor inertia, and neither do shapes without volume.
        if (!c->isTrigger_) {
            float vol = c->Volume(c->builtScale_);
            if (vol > 0) parts.push_back({vol, lp, lq, c->InertiaPerMass(c->builtScale_)});
        }
    }

    // Automatic mass properties: volume-weighted centre, inertia about it (diagonal in the body axes).
    float total = 0;
    Vector3 centre;
    for (auto& p : parts) {
        total += p.volume;
        centre += p.center * p.volume;
    }
    if (total > 0) {
        centre /= total;
        Vector3 inertia;
        for (auto& p : parts) {
            float share = p.volume / total;
            Vector3 ax = p.rotation * Vector3::right(), ay = p.rotation * Vector3::up(),
                    az = p.rotation * Vector3::forward();
            Vector3 d = p.center - centre;
            for (int k = 0; k < 3; ++k) {
                // Diagonal of R I R^T: sum over shape axes of I_j * (axis_j[k])².
                float rot = p.inertiaPerMass.x * ax[k] * ax[k] + p.inertiaPerMass.y * ay[k] * ay[k] +
                            p.inertiaPerMass.z * az[k] * az[k];
                // Parallel axis theorem: the squared distance from axis k through the common
                // centre. Two equal parts at x = 0 and x = 2 have their centre at 1, so each has d
                // = (-1, 0, 0) or (1, 0, 0); the shift is 0 about x and 1 about y and z.
                float shift = d.sqrMagnitude() - d[k] * d[k];
                inertia[k] += share * (rot + shift);
            }
        }
        rb->autoCom_ = centre;
        rb->autoInertiaPerKg_ = inertia;
    } else {
        rb->autoCom_ = Vector3::zero();
        rb->autoInertiaPerKg_ = Vector3::zero();  // means "1 kg·m² whatever the mass"
    }
    Vector3 oldCom = rb->com_;
    if (!rb->comExplicit_) rb->com_ = rb->autoCom_;
    if (!rb->inertiaExplicit_)
        rb->inertia_ = total > 0 ? rb->autoInertiaPerKg_ * rb->mass_ : Vector3::one();

    // Root shape: the collider's own shape when it sits exactly on the centre of mass.
    btCollisionShape* root = &emptyShape_;
    rb->compound_.reset();
    // The squared tolerance of 1e-12 allows an offset of one millionth of a unit. Anything beyond
    // that, or a turned shape, needs a compound, since a bare shape has no offset of its own.
    if (rb->colliders_.size() == 1 && (rel[0].first - rb->com_).sqrMagnitude() < 1e-12f &&
        Quaternion::Dot(rel[0].second, Quaternion::identity()) > 1.0f - 1e-7f) {
        root = rb->colliders_[0]->shape_;
    } else if (!rb->colliders_.empty()) {
        // The first argument turns on Bullet's tree over the children, used here for more than
        // eight of them.
        rb->compound_ = std::make_unique<btCompoundShape>(rb->colliders_.size() > 8,
                                                          static_cast<int>(rb->colliders_.size()));
        // Child poses are taken relative to the centre of mass because Bullet puts a body's origin
        // there.
        for (size_t i = 0; i < rb->colliders_.size(); ++i)
            rb->compound_->addChildShape(btTransform(ToBt(rel[i].second), ToBt(rel[i].first - rb->com_)),
                                         rb->colliders_[i]->shape_);
        root = rb->compound_.get();
    }

    if (!wasLive) {
        // Mass and inertia here are placeholders that ApplyMassProps replaces. There is no motion
        // state: poses are set and read directly on the body.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, root, btVector3(1, 1, 1));
        rb->body_ = std::make_unique<btRigidBody>(info);
        rb->body_->setUserIndex(kTagBody);
        rb->body_->setUserPointer(rb);
    } else {
        rb->body_->setCollisionShape(root);
        // The centre moved: keep the pose and the world velocity of every point.
        Vector3 shift = actorRot * (rb->com_ - oldCom);
        // The linear velocity belongs to the centre of mass, so moving the centre changes it by w
        // × shift. With w = (0, 0, 2) and a shift of (1, 0, 0), v gains (0, 2, 0).
        v += Vector3::Cross(w, shift);
    }
    btTransform x = ComTransform(rb, actorPos, actorRot);
    rb->body_->setWorldTransform(x);
    rb->body_->setInterpolationWorldTransform(x);
    rb->body_->setLinearVelocity(ToBt(v));
    rb->body_->setAngularVelocity(ToBt(w));
    rb->body_->setInterpolationLinearVelocity(ToBt(v));
    rb->body_->setInterpolationAngularVelocity(ToBt(w));
    ApplyMassProps(rb);
    world_->addRigidBody(rb->body_.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // A live body keeps its old stamp, so a transform write that has not been synchronised yet is
    // still noticed by SyncTransforms.
    if (!wasLive) RecordStamp(rb);
    // Bullet's joint frames are relative to the centre of mass, which may have moved in this
    // rebuild.
    for (ConfigurableJoint* j : rb->joints_) PushFrames(j);
    iterationsDirty_ = true;
}

void PhysicsImpl::ApplyMassProps(Rigidbody* rb) {
    btRigidBody* b = rb->body_.get();
    if (!b) return;
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rb->allTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (rb->isKinematic_) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b->setCollisionFlags(flags);
        // Zero mass means immovable to Bullet: contacts and joints cannot push the body, and only
        // its target or transform moves it.
        b->setMassProps(0, btVector3(0, 0, 0));
        b->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b->setCollisionFlags(flags);
        if (!rb->inertiaExplicit_)
            rb->inertia_ = rb->autoInertiaPerKg_.sqrMagnitude() > 0 ? rb->autoInertiaPerKg_ * rb->mass_
                                                                    : Vector3::one();
        Vector3 inertia = rb->inertia_;
        if (Has(rb->localLocks_, LocalAxes::X)) inertia.x = 0;  // zero inertia: zero inverse inertia
        if (Has(rb->localLocks_, LocalAxes::Y)) inertia.y = 0;
        if (Has(rb->localLocks_, LocalAxes::Z)) inertia.z = 0;
        b->setMassProps(rb->mass_, ToBt(inertia));
        // A factor of 0 on a world axis cancels velocity changes along or about it, 1 lets them
        // through.
        auto frozen = [rb](RigidbodyConstraints f) { return Any(rb->constraints_ & f) ? 0.0f : 1.0f; };
        b->setLinearFactor(btVector3(frozen(RigidbodyConstraints::FreezePositionX),
                                     frozen(RigidbodyConstraints::FreezePositionY),
                                     frozen(RigidbodyConstraints::FreezePositionZ)));
        b->setAngularFactor(btVector3(frozen(RigidbodyConstraints::FreezeRotationX),
                                      frozen(RigidbodyConstraints::FreezeRotationY),
                                      frozen(RigidbodyConstraints::FreezeRotationZ)));
        if (rb->sleepThreshold_ <= 0) {
            b->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            // Needed when a body that could not sleep becomes able to. The change is forced
            // because Bullet's plain state setter refuses to leave DISABLE_DEACTIVATION.
            if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
            // Mass-normalised kinetic energy e = v²/2 below the threshold: v < sqrt(2e).
            float s = std::sqrt(2.0f * rb->sleepThreshold_);
            // The same number limits linear and angular speed: a sleep threshold of 0.005 gives
            // sqrt(0.01) = 0.1 for both.
            b->setSleepingThresholds(s, s);
        }
    }
    b->setDamping(0, 0);  // the layer damps, with the common engine's law
    b->setFlags(0);       // no gyroscopic forces (as the common engine), nor world gravity
    b->setGravity(btVector3(0, 0, 0));
    // setMassProps changes the local inertia only; the world tensor, which Step multiplies torque
    // by, has to be refreshed from it.
    b->updateInertiaTensor();
    if (rb->ccdMode_ != CollisionDetectionMode::Discrete && b->getCollisionShape()) {
        btVector3 lo, hi;
        b->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = hi - lo;
        // The smallest side of the bounding box decides when a fast body is swept. A side of 0.2
        // gives a motion threshold of 0.1 per step and a sphere of radius 0.08; the floor of 0.01
        // keeps both above zero for flat shapes.
        float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        b->setCcdMotionThreshold(smallest * 0.5f);
        b->setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        b->setCcdMotionThreshold(0);
        b->setCcdSweptSphereRadius(0);
    }
}

// ============================================================================================
// Poses
// ============================================================================================

void PhysicsImpl::ActorPose(const Rigidbody* rb, Vector3& pos, Quaternion& rot) {
    // Bullet stores the centre of mass, so the actor position is found by subtracting the rotated
    // offset. With com_ (0, 1, 0), no rotation and a Bullet origin of (0, 3, 0), the actor is at
    // (0, 2, 0).
    const btTransform& x = rb->body_->getWorldTransform();
    rot = FromBt(x.getRotation());
    pos = FromBt(x.getOrigin()) - rot * rb->com_;
}

// The inverse of ActorPose. Both must see the same com_, or a round trip would move the body.
btTransform PhysicsImpl::ComTransform(const Rigidbody* rb, Vector3 pos, Quaternion rot) {
    return btTransform(ToBt(rot), ToBt(pos + rot * rb->com_));
}

// Marks the transform's present state as known to the physics. It belongs after every transform
// write made by this layer, or SyncTransforms would take that write for an outside one and
// teleport the body. The separate own version tells a write to this transform from one to a
// parent.
void PhysicsImpl::RecordStamp(Rigidbody* rb) {
    rb->chainStamp_ = ChainStamp(rb->transform());
    rb->ownVersion_ = rb->transform()->version();
}

void PhysicsImpl::Teleport(Rigidbody* rb, Vector3 pos, Quaternion rot) {
    btTransform x = ComTransform(rb, pos, rot.normalized());
    rb->body_->setWorldTransform(x);
    // Bullet derives a kinematic body's velocity from the interpolation pose and the current one,
    // so both are set: a teleport must not turn into a burst of speed. Dynamic bodies keep their
    // velocity.
    rb->body_->setInterpolationWorldTransform(x);
    if (rb->isKinematic_) {
        rb->body_->setLinearVelocity(btVector3(0, 0, 0));
        rb->body_->setAngularVelocity(btVector3(0, 0, 0));
        rb->body_->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        rb->body_->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    }
    Wake(rb);
}

void PhysicsImpl::Wake(Rigidbody* rb) {
    btRigidBody* b = rb->body_.get();
    if (!b || rb->isKinematic_) return;
    int s = b->getActivationState();
    // A threshold of zero or less means the body does not sleep. Otherwise activate is called only
    // if the body sleeps or its rest timer has started, which it resets.
    if (rb->sleepThreshold_ <= 0) {
        if (s != DISABLE_DEACTIVATION) b->forceActivationState(DISABLE_DEACTIVATION);
    } else if (s != ACTIVE_TAG || b->getDeactivationTime() > 0) {
        b->activate(true);
    }
}

// Finds the dynamic bodies reachable from one body through joints. The vector is both queue and
// visited list, so loops of joints end. A kinematic body is neither added nor passed through: from
// A in the chain A, B, C, kinematic K, D the result is B and C.
void PhysicsImpl::CollectJointed(Rigidbody* from, std::vector<Rigidbody*>& out) const {
    out.clear();
    out.push_back(from);
    for (size_t i = 0; i < out.size(); ++i) {
        for (ConfigurableJoint* j : out[i]->joints_) {
            for (Rigidbody* n : {j->ownBody_, j->otherBody_}) {
                if (!n || n->isKinematic_) continue;
                if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
            }
        }
    }
    out.erase(out.begin());
}

// ============================================================================================
// Transform writes -> bodies
// ============================================================================================

void PhysicsImpl::SyncTransforms() {
    struct Change {
        Rigidbody* rb;
        Vector3 pos;
        Quaternion rot;
        Vector3 oldPos;
        Quaternion oldRot;
        bool own;  // its own transform was written (not only a parent)
    };
    // All changes are collected before the first is applied, because carrying jointed bodies
    // writes further transforms that would otherwise look like outside writes. The static vector
    // saves an allocation per call.
    static thread_local std::vector<Change> changes;
    changes.clear();

    for (Rigidbody* rb : bodies_) {
        if (!rb->body_) continue;
        uint64_t stamp = ChainStamp(rb->transform());
        if (stamp == rb->chainStamp_) continue;
        const Transform* t = rb->transform();
        Vector3 p = t->position();
        Quaternion q = t->rotation();
        // The last field is true if the body's own transform was written and false if only an
        // ancestor's was.
        Change c{rb, p, q, {}, {}, t->version() != rb->ownVersion_};
        ActorPose(rb, c.oldPos, c.oldRot);
        if (!p.IsFinite() || !q.IsFinite() || Quaternion::Dot(q, q) < 1e-12f) {
            if (!(rb->reported_ & kReportPose)) {
                Debug::LogError(Str("Rigidbody on '", rb->name(),
                                    "': its transform was given a non-finite position or rotation; the body "
                                    "keeps its last pose"));
                rb->reported_ |= kReportPose;
            }
            // Puts the transform back on the body's last pose and records the stamp, so the
            // rejected write is not found again.
            rb->transform()->SetPositionAndRotation(c.oldPos, c.oldRot);
            RecordStamp(rb);
            continue;
        }
        changes.push_back(c);
    }

    static thread_local std::vector<Rigidbody*> group;
    for (Change& c : changes) {
        Teleport(c.rb, c.pos, c.rot);
        // Jointed bodies follow a teleport if carry_ is set, except when the body's own write is
        // the one marked by carriedVersion_.
        bool carry = c.rb->carry_ && !(c.own && c.rb->transform()->version() == c.rb->carriedVersion_);
        if (!carry) continue;
        Quaternion dq = (c.rot * Quaternion::Inverse(c.oldRot)).normalized();
        CollectJointed(c.rb, group);
        for (Rigidbody* n : group) {
            if (!n->body_) continue;
            auto it = std::find_if(changes.begin(), changes.end(), [n](const Change& x) { return x.rb == n; });
            if (it != changes.end() && it->own) continue;  // written itself: keeps its own write
            btVector3 w = n->body_->getAngularVelocity();
            n->body_->setAngularVelocity(ToBt(dq * FromBt(w)));
            if (it != changes.end()) continue;  // moved by a parent: already has the new pose
            Vector3 np;
            Quaternion nq;
            ActorPose(n, np, nq);
            // The neighbour keeps its place in the group: its old offset is turned by dq and added
            // to the new position. If the body goes from the origin to (5, 0, 0) with a half turn
            // about y, a neighbour at (1, 0, 0) lands at (4, 0, 0).
            np = c.pos + dq * (np - c.oldPos);
            nq = (dq * nq).normalized();
            Teleport(n, np, nq);
            n->transform()->SetPositionAndRotation(np, nq);
            RecordStamp(n);
        }
    }
    // Recorded last because carrying may have written transforms above a changed body, which
    // alters its stamp again.
    for (Change& c : changes) RecordStamp(c.rb);

    // Colliders moved relative to their body.
    for (Rigidbody* rb : bodies_) {
        for (Collider* c : rb->colliders_) {
            // A collider on the body's own object has no transform of its own that could move
            // relative to the body.
            if (c->gameObject() == rb->gameObject()) continue;
            if (ChainStamp(c->transform(), rb->transform()) != c->chainStamp_) {
                rb->structureDirty_ = true;
                structureDirty_ = true;
            }
        }
    }
    // Static colliders moved: only under roots whose subtree changed.
    if (staticGroupsDirty_ || staticGroupsHierarchy_ != Transform::hierarchyVersion()) RegroupStatics();
    for (StaticGroup& g : staticGroups_) {
        // The subtree stamp covers changes from the parent down, the chain stamp those from the
        // parent up; a group is skipped only when both are unchanged.
        const uint64_t sub = g.parent->subtreeStamp(), chain = ChainStamp(g.parent);
        if (sub == g.seenSubtree && chain == g.seenChain && !facade.checkEveryStaticCollider) continue;
        g.seenSubtree = sub;
        g.seenChain = chain;
        for (Collider* c : g.members) {
            if (!c->staticObject_) continue;
            uint64_t s = ChainStamp(c->transform());
            if (s == c->chainStamp_) continue;
            c->chainStamp_ = s;
            // The scale is built into the shape, so a new scale needs a rebuild by the Flush
            // below, while a mere move only sets the pose.
            if (c->transform()->lossyScale() != c->builtScale_) {
                c->shapeDirty_ = true;
                structureDirty_ = true;
                continue;
            }
            Vector3 p;
            Quaternion q;
            ColliderWorldPose(c, c->shapeCenter(), p, q);
            if (!p.IsFinite() || !q.IsFinite()) continue;
            c->staticObject_->setWorldTransform(btTransform(ToBt(q), ToBt(p)));
            // Static objects sleep and Bullet does not refresh their boxes in the step, so without
            // this the broadphase would go on using the old place.
            world_->updateSingleAabb(c->staticObject_.get());
        }
    }
    Flush();

    // Joint frames to rebuild from the poses just synchronised.
    for (ConfigurableJoint* j : joints_) {
        if (j->needsBuild_) BuildJoint(j);
        if (j->constraint_ && j->needsFrame_) {
            ComputeFrames(j, j->needsFrame_ == 1);
            PushFrames(j);
        }
    }
}

// ============================================================================================
// The step
// ============================================================================================

void PhysicsImpl::Step(float dt) {
    dt_ = dt;
    Flush();
    SyncTransforms();

    // Velocity changes before the solver.
    btVector3 g = ToBt(gravity_);
    for (Rigidbody* rb : bodies_) {
        btRigidBody* b = rb->body_.get();
        if (!b) continue;
        if (rb->hasKinematicTarget_) {
            // Only the world transform is set. The interpolation pose stays at the old place, and
            // from the difference Bullet derives the velocity with which the body pushes others.
            b->setWorldTransform(ComTransform(rb, rb->kinematicTargetPos_, rb->kinematicTargetRot_));
        }
        if (rb->isKinematic_) {
            rb->hasInput_ = false;
            rb->awakeAtStepStart_ = true;
            continue;
        }
        if (b->getActivationState() == ISLAND_SLEEPING) {
            // Gravity alone does not wake a sleeping body; gathered input does.
            if (!rb->hasInput_) {
                rb->awakeAtStepStart_ = false;
                continue;
            }
            Wake(rb);
        }
        rb->awakeAtStepStart_ = true;
        btVector3 v = b->getLinearVelocity();
        btVector3 w = b->getAngularVelocity();
        const btMatrix3x3& basis = b->getWorldTransform().getBasis();
        if (rb->hasInput_) {
            float invMass = b->getInvMass();
            // Forces and accelerations act over the step, impulses and velocity changes at once.
            // At mass 2 and dt 0.02, a force of 10 adds 0.1 to the velocity and an impulse of 10
            // adds 5.
            v += (ToBt(rb->force_) * invMass + ToBt(rb->acceleration_)) * dt + ToBt(rb->impulse_) * invMass +
                 ToBt(rb->velocityChange_);
            btVector3 direct = ToBt(rb->angularAcceleration_) * dt + ToBt(rb->angularVelocityChange_);
            // These changes bypass the inertia tensor, whose zeros would otherwise stop a turn
            // about a locked axis, so the locked part is removed by hand.
            for (int k = 0; k < 3; ++k)
                if (Has(rb->localLocks_, static_cast<LocalAxes>(1 << k))) {
                    btVector3 axis = basis.getColumn(k);
                    direct -= axis * axis.dot(direct);
                }
            // Frozen world axes neither take torque nor turn (rows and columns of the inverse
            // inertia removed, as the common engine does).
            btVector3 t = (ToBt(rb->torque_) * dt + ToBt(rb->angularImpulse_)) * b->getAngularFactor();
            w += b->getInvInertiaTensorWorld() * t + direct;
            // Input counts for one step only, so it is cleared as soon as it has been applied.
            rb->force_ = rb->acceleration_ = rb->impulse_ = rb->velocityChange_ = Vector3::zero();
            rb->torque_ = rb->angularAcceleration_ = rb->angularImpulse_ = rb->angularVelocityChange_ =
                Vector3::zero();
            rb->hasInput_ = false;
        }
        if (rb->useGravity_) v += g * dt;
        // Applied after gravity and input, so a frozen axis loses those contributions too.
        v *= b->getLinearFactor();
        w *= b->getAngularFactor();
        if (rb->localLocks_ != LocalAxes::None)
            for (int k = 0; k < 3; ++k)
                if (Has(rb->localLocks_, static_cast<LocalAxes>(1 << k))) {
                    btVector3 axis = basis.getColumn(k);
                    w -= axis * axis.dot(w);
                }
        // This form cannot reverse the motion, however large the drag: drag 1 at dt 0.02 gives
        // about 0.98, and drag 100 gives one third.
        v *= 1.0f / (1.0f + dt * rb->drag_);
        w *= 1.0f / (1.0f + dt * rb->angularDrag_);
        b->setLinearVelocity(v);
        b->setAngularVelocity(w);
    }

    for (ConfigurableJoint* j : joints_)
        if (j->constraint_) ApplyJointSettings(j);

    if (iterationsDirty_) {
        int n = facade.defaultSolverIterations;
        bool any = false;
        for (Rigidbody* rb : bodies_)
            if (rb->body_ && !rb->isKinematic_) {
                // The first dynamic body replaces the default, so a world whose bodies all ask for
                // 4 gets 4 even if the default is higher. The default remains only when there is
                // no dynamic body. IslandSolver later overrides this number per batch.
                n = any ? std::max(n, rb->solverIterations_) : rb->solverIterations_;
                any = true;
            }
        world_->getSolverInfo().m_numIterations = std::max(1, n);
        iterationsDirty_ = false;
    }
    world_->getSolverInfo().m_restitutionVelocityThreshold = facade.bounceThreshold;

    if (comShiftsPending_) {
        // Contact points cached in the frames of bodies whose centre of mass moved.
        for (int i = 0, n = dispatcher_->getNumManifolds(); i < n; ++i) {
            btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
            Rigidbody* r0 = BodyOf(m->getBody0());
            Rigidbody* r1 = BodyOf(m->getBody1());
            bool s0 = r0 && r0->manifoldShiftPending_, s1 = r1 && r1->manifoldShiftPending_;
            if (!s0 && !s1) continue;
            for (int k = 0; k < m->getNumContacts(); ++k) {
                btManifoldPoint& pt = m->getContactPoint(k);
                // Contact points are stored relative to the centre of mass, so they move against
                // its shift: a point at x = 3 becomes 2 when the centre moves by 1.
                if (s0) pt.m_localPointA -= ToBt(r0->manifoldShift_);
                if (s1) pt.m_localPointB -= ToBt(r1->manifoldShift_);
            }
        }
        // Cleared only after all manifolds are corrected, since one body can take part in several.
        for (Rigidbody* rb : bodies_) {
            rb->manifoldShift_ = Vector3::zero();
            rb->manifoldShiftPending_ = false;
        }
        comShiftsPending_ = false;
    }
    // With zero substeps Bullet advances by exactly dt in one step, without keeping leftover time
    // for a later call.
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    time_ += dt;

    // Projection corrects what the step moved: a joint whose bodies all sleep has nothing to correct.
    auto moved = [](const Rigidbody* rb) { return rb && rb->body_ && !rb->isKinematic_ && rb->body_->isActive(); };
    for (ConfigurableJoint* j : joints_)
        if (j->constraint_ && j->projectionMode == JointProjectionMode::PositionAndRotation &&
            (moved(j->ownBody_) || moved(j->otherBody_)))
            ProjectJoint(j);

    // Bodies -> transforms, parents first.
    for (Rigidbody* rb : bodies_) {
        btRigidBody* b = rb->body_.get();
        if (!b) continue;
        if (rb->isKinematic_) {
            if (rb->hasKinematicTarget_) {
                rb->transform()->SetPositionAndRotation(rb->kinematicTargetPos_, rb->kinematicTargetRot_);
                // A target lasts for one step; without a new one the body stays where it is.
                rb->hasKinematicTarget_ = false;
            }
            continue;
        }
        // Bodies asleep at the start of the step are not written, which spares their transforms a
        // new version and their children a needless update.
        if (!rb->awakeAtStepStart_) continue;
        Vector3 p;
        Quaternion q;
        ActorPose(rb, p, q);
        rb->transform()->SetPositionAndRotation(p, q);
    }
    // Makes the poses just written count as known. Without this the next SyncTransforms would
    // treat them as outside writes and teleport each body.
    for (Rigidbody* rb : bodies_)
        if (rb->body_ && (rb->awakeAtStepStart_ || rb->isKinematic_)) RecordStamp(rb);

    // Runs once transforms and stamps agree with the finished step, so code reached from here sees
    // the new poses.
    GatherAndDispatch();
    Step2D();
}

}  // namespace detail
}  // namespace engine
