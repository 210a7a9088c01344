#pragma once
// Private to engine/physics: the Bullet world behind PhysicsWorld and the conversions. Nothing
// outside engine/physics includes this header (or Bullet).
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

// Components and Bullet share component order and meaning (x right, y up, z forward; Hamilton
// quaternions); positions map directly and rotations keep their components.
inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
inline bool Finite(Vector3 v) { return v.IsFinite(); }
inline bool Finite(Quaternion q) { return q.IsFinite(); }

// Collision objects carry what they stand for in their user index and pointer.
enum ObjectTag : int { kTagNone = 0, kTagBody = 1, kTagStatic = 2 };

// Changes whenever any transform from `t` up to (not including) `stopAt` changes its local pose
// or the chain itself changes.
uint64_t ChainStamp(const Transform* t, const Transform* stopAt = nullptr);

// Kinds of problems reported once per component (bits of `reported_`).
enum Reported : uint8_t {
    kReportMass = 1,
    kReportNaN = 2,
    kReportNoBody = 4,
    kReportSelf = 8,
    kReportMesh = 16,
    kReportPose = 32,
};

class PhysicsImpl;
struct DriveRow;

class IslandSolver;

class HookedWorld final : public btDiscreteDynamicsWorld {
public:
    HookedWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                PhysicsImpl* impl);
    ~HookedWorld() override;
    // Each simulation island is solved with its own bodies' solver iterations.
    void solveConstraints(btContactSolverInfo& info) override;
    void integrateTransforms(btScalar timeStep) override;

private:
    PhysicsImpl* impl_;
    std::unique_ptr<IslandSolver> islands_;
};

class BroadphaseFilter final : public btOverlapFilterCallback {
public:
    explicit BroadphaseFilter(PhysicsImpl* impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    PhysicsImpl* impl_;
};

struct PairKey {
    int64_t a = 0, b = 0;  // instance ids, a < b
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
inline PairKey MakeKey(const Object* x, const Object* y) {
    int64_t i = x->GetInstanceID(), j = y->GetInstanceID();
    return i < j ? PairKey{i, j} : PairKey{j, i};
}

// One touching (or overlapping) pair: first is the collider with the lower instance id.
struct Pair {
    PairKey key;
    Collider* first = nullptr;
    Collider* second = nullptr;
};
struct Pair2D {
    PairKey key;
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;
};

class PhysicsImpl {
public:
    PhysicsImpl(PhysicsWorld& facade, Engine& engine);
    ~PhysicsImpl();

    PhysicsWorld& facade;
    Engine& engine;

    // --- Registration (components call these from OnEnable/OnDisable) -----------------------
    void Register(Rigidbody* rb);
    void Unregister(Rigidbody* rb);
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(ConfigurableJoint* j);
    void Unregister(ConfigurableJoint* j);
    void Register(Collider2D* c);
    void Unregister(Collider2D* c);
    void MarkStructure() { structureDirty_ = true; }
    void MarkIterations() { iterationsDirty_ = true; }

    // --- Stepping ----------------------------------------------------------------------------
    void Flush();
    void SyncTransforms();
    void Step(float dt);
    void BeforeSolve();      // from the world's solveConstraints
    void BeforeIntegrate();  // after the solve, before positions are integrated
    bool ShouldCollide(const btCollisionObject* a, const btCollisionObject* b) const;

    // --- Body helpers ------------------------------------------------------------------------
    void RebuildBody(Rigidbody* rb);
    void ApplyMassProps(Rigidbody* rb);
    void SetCenterOfMassLive(Rigidbody* rb, Vector3 com);
    void Teleport(Rigidbody* rb, Vector3 pos, Quaternion rot);
    void Wake(Rigidbody* rb);
    void RecordStamp(Rigidbody* rb);
    static void ActorPose(const Rigidbody* rb, Vector3& pos, Quaternion& rot);
    static btTransform ComTransform(const Rigidbody* rb, Vector3 pos, Quaternion rot);
    void CarryJointed(Rigidbody* from, Quaternion dq, Vector3 fromPos, Vector3 toPos, bool viaTransforms,
                      const std::vector<Rigidbody*>& skip);
    void CollectJointed(Rigidbody* from, std::vector<Rigidbody*>& out) const;

    // --- Joints ------------------------------------------------------------------------------
    void BuildJoint(ConfigurableJoint* j);
    void DestroyJoint(ConfigurableJoint* j);
    void ComputeFrames(ConfigurableJoint* j, bool keepConnected);
    void PushFrames(ConfigurableJoint* j);
    void ApplyJointSettings(ConfigurableJoint* j);
    static void CollectDriveRows(ConfigurableJoint* j, const btRigidBody& a, const btRigidBody& b,
                                 std::vector<DriveRow>& rows);
    void ProjectJoint(ConfigurableJoint* j);
    void JointWorldFrames(const ConfigurableJoint* j, btTransform& fa, btTransform& fb) const;
    btRigidBody& BodyOrFixed(Rigidbody* rb) const;

    // --- Contacts ----------------------------------------------------------------------------
    static Collider* ColliderOf(const btCollisionObject* obj, int childIndex);
    static Rigidbody* BodyOf(const btCollisionObject* obj);
    void GatherAndDispatch();
    void Step2D();
    void DropPairsOf(const Collider* c);
    // Bodies remember whether every collider pair between them and a few others is ignored (the
    // broadphase asks again each time a moving body's box is refitted); any change to a body's
    // colliders or to an IgnoreCollision pair makes those answers stale.
    void ForgetIgnoreAnswers() { ++ignoreVersion_; }
    bool Ignored(const Collider* a, const Collider* b) const;
    bool AllPairsIgnored(const btCollisionObject* a, const btCollisionObject* b) const;
    void RefreshBroadphase(btCollisionObject* obj);
    void DropIgnoredOverlap(const Collider* a, const Collider* b);

    // --- Internal helpers ---------------------------------------------------------------------
    static Rigidbody* NearestBody(const Collider* c, const PhysicsWorld* w);
    static void ColliderWorldPose(const Collider* c, Vector3 center, Vector3& pos, Quaternion& rot);
    static btTransform FrameInCom(const Rigidbody* rb, Vector3 pos, Quaternion rot);
    static const btCollisionObject* ObjectOf(const Collider* c);
    static bool NeedsFilter(const btCollisionObject* o);
    static void CollidersOf(const btCollisionObject* o, const Collider* single[1], const std::vector<Collider*>*& list);

    // --- Queries -----------------------------------------------------------------------------
    bool Accept(const Collider* c, int layerMask, QueryTriggerInteraction q) const;
    // Whether some behaviour on the collider's object or its body's may take collision calls of
    // `kind` (MonoBehaviour::kCollision...): behaviours whose empty call of that kind ran once
    // do not count.
    static bool HasReceivers(Collider* c, uint8_t kind);

    // Bullet.
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<HookedWorld> world_;
    BroadphaseFilter filter_{this};
    btEmptyShape emptyShape_;

    // Registered components. Bodies are kept in hierarchy-depth order (parents first).
    std::vector<Rigidbody*> bodies_;
    std::vector<Rigidbody*> attachScans_;  // registered since the last Flush (see Flush)
    std::vector<Collider*> colliders_;
    // Static colliders grouped by their object's parent: a group whose parent subtree has not
    // changed, and whose parent's own chain up to the root has not either, is skipped whole (a
    // town of thousands of static colliders costs one check per parent a step).
    struct StaticGroup {
        Transform* parent = nullptr;
        uint64_t seenSubtree = 0;  // the parent's subtree stamp at the last synchronisation
        uint64_t seenChain = 0;    // the parent's chain stamp then
        std::vector<Collider*> members;
    };
    std::vector<StaticGroup> staticGroups_;
    bool staticGroupsDirty_ = true;
    uint64_t staticGroupsHierarchy_ = 0;  // Transform::hierarchyVersion() when they were grouped
    void RegroupStatics();
    std::vector<ConfigurableJoint*> joints_;
    std::vector<Collider2D*> colliders2D_;

    Vector3 gravity_{0, -9.81f, 0};
    bool structureDirty_ = true;
    uint32_t ignoreVersion_ = 1;  // see ForgetIgnoreAnswers
    bool iterationsDirty_ = true;
    bool comShiftsPending_ = false;
    long steps_ = 0;
    double time_ = 0;
    float dt_ = 0.02f;


    // Contact state (sorted by key).
    std::vector<Pair> triggersNow_, triggersPrev_;
    std::vector<Pair> contactsPrev_;
    std::vector<Pair2D> pairs2DPrev_;
    bool dispatching_ = false;
};

}  // namespace engine::detail
