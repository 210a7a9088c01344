#pragma once
// The static physics facade, acting on the current engine's PhysicsWorld (created on first use).
#include <vector>

#include "engine/core/Mathf.h"
#include "engine/core/Object.h"
#include "engine/core/Vector.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vector3 point;          // m, world
    Vector3 normal;         // unit, world, facing the ray
    float distance = 0;     // m from the origin
    Ref<Collider> collider;
    int triangleIndex = -1; // for mesh colliders
    Rigidbody* rigidbody() const;   // the hit collider's body, or null
    Transform* transform() const;   // the hit collider's transform (or its body's), or null
};

struct Physics {
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr int AllLayers = ~0;
    static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

    static Vector3 gravity();
    static void setGravity(Vector3 g);

    // The nearest hit along the ray within maxDistance (m; Infinity: unlimited). Colliders that
    // contain the origin are not hit. Triggers are skipped unless asked for.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, one per collider, nearest first.
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // A sphere of `radius` (m) swept along the direction; the first collider it touches.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Colliders overlapping the sphere.
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // Contacts between the two colliders are ignored (until either is disabled or destroyed).
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider* a, const Collider* b);

    static void Simulate(float step);
    static void SyncTransforms();
    static bool autoSimulation();
    static void setAutoSimulation(bool v);
    static int defaultSolverIterations();
    static void setDefaultSolverIterations(int n);
    static float bounceThreshold();
    static void setBounceThreshold(float metresPerSecond);
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool v);
};

}  // namespace engine
