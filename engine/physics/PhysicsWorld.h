#pragma once
// The physics world of one engine: `engine.module<PhysicsWorld>()`. It steps in the engine's
// FixedStep hook (after every FixedUpdate pass), in this order:
//   1. set-up changes (new or changed colliders, bodies, joints) are applied;
//   2. transforms written by components since the last step move their bodies (and, where asked,
//      the bodies jointed to them); joint frames marked for rebuilding are rebuilt;
//   3. forces, gravity, damping and joint drives become velocity changes;
//   4. Bullet steps once by the fixed step (no sub-steps, no interpolation);
//   5. body poses are written to the transforms;
//   6. trigger enter/exit, then collision enter/stay/exit, then 2D trigger enter/exit are sent.
// The static facade `Physics` acts on the current engine's world.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace detail {
class PhysicsImpl;
}

class PhysicsWorld final : public Module {
public:
    explicit PhysicsWorld(Engine& e);
    ~PhysicsWorld() override;
    int order() const override { return 0; }
    void FixedStep(float dt) override;

    // --- Settings ----------------------------------------------------------------------------
    Vector3 gravity() const;                   // m/s², default (0, -9.81, 0)
    void setGravity(Vector3 g);
    bool autoSimulation = true;                // step in FixedStep
    int defaultSolverIterations = 6;           // given to new bodies
    float bounceThreshold = 2.0f;              // m/s: slower contacts do not bounce
    float defaultContactOffset = 0.01f;        // m: shapes this close count as touching (collision events)
    bool queriesHitTriggers = false;           // whether queries with UseGlobal hit trigger colliders
    // Benchmarks only: static colliders stay awake (re-bounded every step) and every one is checked
    // for movement every step, as before the world learnt to skip them. Set before building a scene.
    bool checkEveryStaticCollider = false;

    // --- Stepping ----------------------------------------------------------------------------
    // One step of `dt` seconds (what FixedStep does).
    void Simulate(float dt);
    // Applies set-up changes and transform writes now (queries do the set-up part themselves).
    void SyncTransforms();
    // Tests the 2D colliders for overlap now and sends their trigger enter/exit, as a step does
    // (for code that moves 2D objects in several small moves within one frame).
    void UpdateTriggers2D();
    long stepCount() const;
    double simulatedTime() const;              // s, sum of the steps taken
    // A hash of every body's pose and velocity, for determinism checks.
    uint64_t StateHash() const;

    // --- Queries (see Physics) ---------------------------------------------------------------
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                 QueryTriggerInteraction q);
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                       QueryTriggerInteraction q);
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance,
                    int layerMask, QueryTriggerInteraction q);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction q);
    void IgnoreCollision(Collider* a, Collider* b, bool ignore);
    bool GetIgnoreCollision(const Collider* a, const Collider* b) const;

    detail::PhysicsImpl& impl() { return *impl_; }

private:
    std::unique_ptr<detail::PhysicsImpl> impl_;
};

}  // namespace engine
