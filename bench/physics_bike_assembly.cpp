// N bike-like assemblies driving on a static triangle mesh of 20,000 triangles, one physics step
// per iteration, through our layer (BM_BikeAssembly) and written directly against Bullet
// (BM_BareBulletBikeAssembly). Both build the same world with the same settings and do the same
// work per step: a drive torque on the rear wheel and a push on the body, the body's roll written
// from a weaving lean with the jointed bodies carried along, the centre of mass moved, a ground
// ray under each wheel, and every body's pose read back. The counter us_per_bike is the time of one
// step divided by the number of bikes.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Anchors.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

using namespace engine;

// --- The scenario, shared by both versions -------------------------------------------------------

constexpr float kStep = 0.02f;          // s
constexpr int kGridCells = 100;         // per side: 100 x 100 x 2 = 20,000 triangles
constexpr float kCell = 4.0f;           // m
constexpr float kSpacing = 6.0f;        // m between bikes
constexpr float kStartZ = 0.0f;         // m
// The ground reaches 200 m from its centre (100 cells of 4 m, halved), so the bikes go back to the
// start 50 m before they could ride off its edge.
constexpr float kKeepWithin = 150.0f;   // m: a bike further out (or fallen) sends all back to the start
constexpr float kBodyMass = 130, kWheelMass = 10, kPartMass = 5;  // kg
constexpr float kWheelRadius = 0.3f;    // m
constexpr float kAxle = 0.66f;          // m from the body centre to each axle
constexpr float kDriveTorque = 150;     // N·m on the rear wheel
constexpr float kPush = 300;            // N on the body
constexpr float kDrag = 0.17f;          // 1/s on the body
constexpr float kLean = 10;             // degrees of weave
constexpr int kIterations = 20;         // solver iterations
constexpr float kFriction = 1.0f;       // wheels, parts and ground
constexpr float kForkSpring = 20000, kForkDamper = 1000;  // N/m, N·s/m
constexpr float kArmSpring = 5000, kArmDamper = 200;      // N·m/rad, N·m·s/rad
const Vector3 kBodySize{0.3f, 0.5f, 1.2f}, kForkSize{0.1f, 0.6f, 0.1f}, kArmSize{0.1f, 0.1f, 0.6f};
const Vector3 kBodyAt{0, 0.75f, 0}, kForkAt{0, 0.55f, 0.6f}, kArmAt{0, 0.35f, -0.36f};
const Vector3 kFrontAt{0, kWheelRadius, kAxle}, kRearAt{0, kWheelRadius, -kAxle};
const Vector3 kComBase{0, -0.2f, 0};    // m, body centre of mass, moved along z by the lean phase

// Vertices go in row by row, 101 to a row, and the index arithmetic below relies on that order:
// vertex (i, k) is number i * 101 + k.
void GroundMesh(std::vector<Vector3>& v, std::vector<int>& idx) {
    float half = kGridCells * kCell * 0.5f;
    for (int i = 0; i <= kGridCells; ++i)
        for (int k = 0; k <= kGridCells; ++k) v.push_back({i * kCell - half, 0, k * kCell - half});
    for (int i = 0; i < kGridCells; ++i)
        for (int k = 0; k < kGridCells; ++k) {
            // For the first cell a, b, c, d are 0, 1, 101, 102, giving the triangles (0, 1, 101)
            // and (1, 102, 101). Both are wound so that the cross product of their edges points
            // up.
            int a = i * (kGridCells + 1) + k, b = a + 1, c = a + kGridCells + 1, d = c + 1;
            idx.insert(idx.end(), {a, b, c, b, d, c});
        }
}
// The phase grows by 0.04 rad per step, so one full weave takes about 157 steps, or 3.1 s of
// simulated time.
float LeanAt(long step) { return kLean * std::sin(step * kStep * 2.0f); }
// Only z varies, by 0.1 m either way. It has its own period of about 105 steps, so lean and centre
// of mass do not peak together.
Vector3 ComAt(long step) { return kComBase + Vector3(0, 0, 0.1f * std::sin(step * kStep * 3.0f)); }
// The rate flag gives bikes times iterations over elapsed time, and the invert flag turns that
// upside down. With 16 bikes and 160 µs per step the result is 10 µs.
void Report(benchmark::State& state, int bikes) {
    // Seconds per step per bike (printed with an SI prefix: 9.7u is 9.7 µs).
    state.counters["per_bike"] = benchmark::Counter(
        static_cast<double>(bikes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool Away(Vector3 p) { return std::fabs(p.x) > kKeepWithin || std::fabs(p.z) > kKeepWithin || p.y < 0.2f; }

// --- Through the layer -----------------------------------------------------------------------

struct LayerBike {
    Rigidbody* body;
    // Code below relies on this order: 2 and 3 are the wheels that get rays and collision
    // exceptions, and 3 takes the drive torque.
    Rigidbody* parts[4];  // fork, swingarm, front wheel, rear wheel
    Vector3 offset;
};

Rigidbody* Part(Engine& e, const char* name, Vector3 at, float mass) {
    GameObject* go = e.CreateObject(name);
    go->transform()->setPosition(at);
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    rb->setMass(mass);
    rb->setSolverIterations(kIterations);
    // The bare version uses DISABLE_DEACTIVATION for the same purpose: a resting body that fell
    // asleep would make a step look cheaper than it is.
    rb->setSleepThreshold(0);
    rb->setMaxAngularVelocity(Mathf::Infinity);
    return rb;
}
// Every axis starts locked, and the caller then frees or limits the ones that should move. The
// anchor is in the local space of the body that carries the joint, so a zero anchor is that body's
// own origin.
ConfigurableJoint* Joint(Rigidbody* on, Rigidbody* to, Vector3 anchor) {
    auto* j = on->gameObject()->AddComponent<ConfigurableJoint>();
    j->setConnectedBody(to);
    j->setAnchor(anchor);
    using M = ConfigurableJointMotion;
    j->xMotion = j->yMotion = j->zMotion = M::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = M::Locked;
    return j;
}

LayerBike BuildLayerBike(Engine& e, Vector3 o, const std::shared_ptr<PhysicMaterial>& grip) {
    using M = ConfigurableJointMotion;
    LayerBike b;
    b.offset = o;
    b.body = Part(e, "Body", o + kBodyAt, kBodyMass);
    b.body->gameObject()->AddComponent<BoxCollider>()->setSize(kBodySize);
    b.body->setCenterOfMass(kComBase);
    b.body->setDrag(kDrag);
    // The controller writes the roll itself each step, so the solver must not turn the body about
    // this axis as well.
    b.body->setLockedLocalRotation(LocalAxes::Z);
    // Writing the body's rotation would otherwise leave fork, swingarm and wheels behind, and the
    // joints would have to pull them back.
    b.body->setCarryJointedBodies(true);
    Rigidbody* fork = Part(e, "Fork", o + kForkAt, kPartMass);
    fork->gameObject()->AddComponent<BoxCollider>()->setSize(kForkSize);
    Rigidbody* arm = Part(e, "Swingarm", o + kArmAt, kPartMass);
    arm->gameObject()->AddComponent<BoxCollider>()->setSize(kArmSize);
    Rigidbody* front = Part(e, "Front", o + kFrontAt, kWheelMass);
    Rigidbody* rear = Part(e, "Rear", o + kRearAt, kWheelMass);
    for (Rigidbody* w : {front, rear}) w->gameObject()->AddComponent<SphereCollider>()->setRadius(kWheelRadius);
    b.parts[0] = fork;
    b.parts[1] = arm;
    b.parts[2] = front;
    b.parts[3] = rear;
    // This has to come after each body has its collider, because the collider is looked up and
    // used without a null check.
    for (Rigidbody* r : {b.body, fork, arm, front, rear}) r->GetComponent<Collider>()->setSharedMaterial(grip);

    // The fork slides along y by at most 0.05 m either way, held by the spring and damper. The
    // force limit of 3.4e38 is close to the largest float, so in practice it never caps the drive.
    ConfigurableJoint* slider = Joint(fork, b.body, {0, 0.2f, 0});
    slider->yMotion = M::Limited;
    slider->linearLimit.limit = 0.05f;
    slider->yDrive = {kForkSpring, kForkDamper, 3.4e38f};
    // The swingarm is 0.6 m long, so an anchor 0.3 m ahead of its centre puts the hinge at its
    // front end.
    ConfigurableJoint* pivot = Joint(arm, b.body, {0, 0, 0.3f});
    pivot->angularXMotion = M::Free;
    pivot->angularXDrive = {kArmSpring, kArmDamper, 3.4e38f};
    Joint(front, fork, Vector3::zero())->angularXMotion = M::Free;
    Joint(rear, arm, Vector3::zero())->angularXMotion = M::Free;
    ConfigurableJoint* steer = Joint(front, b.body, Vector3::zero());  // steering stop, ±40° about y
    steer->xMotion = steer->yMotion = steer->zMotion = M::Free;
    steer->angularXMotion = steer->angularZMotion = M::Free;
    steer->angularYMotion = M::Limited;
    steer->angularYLimit.limit = 40;
    return b;
}

// The two arrays must list the bodies in the same order. Both velocities are cleared too,
// otherwise the wheels would keep their spin and the bikes would leave the start at their old
// speed.
void LayerReset(LayerBike& b) {
    Rigidbody* all[5] = {b.body, b.parts[0], b.parts[1], b.parts[2], b.parts[3]};
    const Vector3 at[5] = {kBodyAt, kForkAt, kArmAt, kFrontAt, kRearAt};
    for (int i = 0; i < 5; ++i) {
        all[i]->transform()->SetPositionAndRotation(b.offset + at[i], Quaternion::identity());
        all[i]->setVelocity(Vector3::zero());
        all[i]->setAngularVelocity(Vector3::zero());
    }
}

void BM_BikeAssembly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    Engine::Scope scope(engine);
    PhysicsWorld& world = engine.module<PhysicsWorld>();
    // Physics advances only through the explicit Simulate calls below, which keeps it at one step
    // per iteration.
    world.autoSimulation = false;
    std::vector<Vector3> v;
    std::vector<int> idx;
    GroundMesh(v, idx);
    GameObject* ground = engine.CreateObject("Ground");
    ground->AddComponent<MeshCollider>()->SetMesh(std::move(v), std::move(idx));
    auto grip = std::make_shared<PhysicMaterial>("Grip", kFriction, kFriction);
    ground->GetComponent<Collider>()->setSharedMaterial(grip);
    std::vector<LayerBike> bikes;
    // Bikes stand 6 m apart along x: for 16 of them x runs from -48 to 42, and a single bike
    // stands at -3.
    for (int i = 0; i < n; ++i) bikes.push_back(BuildLayerBike(engine, {(i - n * 0.5f) * kSpacing, 0, kStartZ}, grip));
    world.SyncTransforms();
    // The wheels overlap the fork and the body where they are mounted. For example, the front
    // wheel covers z from 0.36 to 0.96 while the fork stands at 0.6. Contacts there would fight
    // the joints.
    for (LayerBike& b : bikes)
        for (int w = 2; w < 4; ++w)
            for (Collider* c : {b.body->GetComponent<Collider>(), b.parts[0]->GetComponent<Collider>(),
                                b.parts[1]->GetComponent<Collider>()})
                Physics::IgnoreCollision(b.parts[w]->GetComponent<Collider>(), c);

    long step = 0;
    // Captures step by reference, so the warm-up and the timed loop continue one and the same
    // weave. The torque and push use the body's axes as they were before the new lean is written.
    auto controller = [&](LayerBike& b) {
        Transform* t = b.body->transform();
        Vector3 right = t->right();
        b.parts[3]->AddTorque(right * kDriveTorque);
        b.body->AddForce(t->forward() * kPush);
        // Pitch and yaw are kept as the simulation left them, and only the roll is replaced.
        Vector3 e = t->eulerAngles();
        t->setRotation(Quaternion::Euler(e.x, e.y, LeanAt(step)));
        b.body->setCenterOfMass(ComAt(step));
        RaycastHit hit;
        for (int w = 2; w < 4; ++w)
            benchmark::DoNotOptimize(Physics::Raycast(b.parts[w]->transform()->position(), Vector3::down(), hit, 100));
    };
    // One simulated second runs untimed, so that suspension and contacts can settle before
    // measuring starts.
    for (int i = 0; i < 50; ++i, ++step) {
        for (LayerBike& b : bikes) controller(b);
        world.Simulate(kStep);
    }
    for (auto _ : state) {
        for (LayerBike& b : bikes) controller(b);
        world.Simulate(kStep);
        ++step;
        // The bikes stand in a row along x, so the first and last stand for the whole row and the
        // test costs the same for any number of bikes. The reset is not timed, and step runs on,
        // so the weave does not restart.
        if (Away(bikes[0].body->position()) || Away(bikes.back().body->position())) {
            state.PauseTiming();
            for (LayerBike& b : bikes) LayerReset(b);
            state.ResumeTiming();
        }
    }
    state.counters["speed_m_s"] = bikes[0].body->velocity().magnitude();
    Report(state, n);
}
BENCHMARK(BM_BikeAssembly)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

// --- Bare Bullet ------------------------------------------------------------------------------

btVector3 Bt(Vector3 v) { return btVector3(v.x, v.y, v.z); }

// Bullet calls this for a new contact point. It first corrects normals at edges shared by
// triangles, then replaces a sphere's contact on a triangle's face with the exact sphere-to-plane
// result. Contacts whose second shape is not a triangle stay as they are.
bool EdgeCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int part1, int index1) {
    if (w1->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) return true;
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    if (w0->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return true;
    auto* tri = static_cast<const btTriangleShape*>(w1->getCollisionShape());
    const btTransform& tt = w1->getWorldTransform();
    btVector3 a = tt * tri->m_vertices1[0];
    btVector3 fn = (tt * tri->m_vertices1[1] - a).cross(tt * tri->m_vertices1[2] - a);
    // A triangle with almost no area has no usable normal, and normalizing it would divide by
    // nearly zero. A ground triangle here has a squared length of 256.
    if (fn.length2() < 1e-12f) return true;
    fn.normalize();
    // The winding may give either side, so the face normal is turned to the side the contact
    // normal is on.
    if (fn.dot(cp.m_normalWorldOnB) < 0) fn = -fn;
    // A cosine of 0.9999 is about 0.8 degrees. Contacts that lean further from the face normal are
    // left with their adjusted edge normal.
    if (fn.dot(cp.m_normalWorldOnB) < 0.9999f) return true;
    btVector3 c = w0->getWorldTransform().getOrigin();
    float r = static_cast<const btSphereShape*>(w0->getCollisionShape())->getRadius();
    // This is the height of the centre over the triangle's plane. At 0.29 m with a radius of 0.3
    // the contact distance becomes -0.01, a penetration of 1 cm. The mesh's collision margin plays
    // no part in it.
    float d = (c - a).dot(fn);
    cp.m_normalWorldOnB = fn;
    cp.m_positionWorldOnB = c - fn * d;
    cp.m_positionWorldOnA = c - fn * r;
    cp.m_distance1 = d - r;
    // Bullet recomputes the world points of a kept contact from these local ones, so leaving the
    // old values would undo the correction at the next refresh.
    cp.m_localPointA = w0->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnA);
    cp.m_localPointB = w1->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnB);
    return true;
}

// Members are destroyed in reverse order, so the world goes before the solver, broadphase,
// dispatcher and configuration it refers to.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    // The mesh array points straight into these two vectors, so they must not grow or be
    // reassigned once it has been filled.
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    btTriangleInfoMap edges;
    std::unique_ptr<btCollisionObject> ground;
    // Bodies and joints are declared after the world and would be freed before it, so they are
    // taken out here first. Joints go before the bodies they refer to.
    ~BareWorld() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(ground.get());
    }
};

// The pointers are borrowed: BareWorld owns the bodies, shapes and joints and must outlive this
// struct.
struct BareBike {
    btRigidBody* body;
    btCompoundShape* compound;
    btRigidBody* parts[4];
    btGeneric6DofSpring2Constraint* bodyJoints[3];  // slider, pivot, steering stop: frames on the body
    btTransform bodyFrames[3];                      // their body-side frames relative to the transform origin
    // Bullet places a rigid body's frame at its centre of mass. This offset from the body's
    // transform origin converts between the two and must always match the compound's child
    // position and the joint frames.
    Vector3 com;
    Vector3 offset;
};

// Bodies start unrotated, and BareJoint's frames line up with the world axes because of that.
// There is no motion state, so poses are read from the body itself.
btRigidBody* BarePart(BareWorld& w, btCollisionShape* shape, Vector3 at, float mass) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(Bt(at));
    info.m_friction = kFriction;
    auto body = std::make_unique<btRigidBody>(info);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setFlags(0);  // no gyroscopic force
    // Bullet calls the contact callback only for pairs in which an object carries this flag.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    w.world.addRigidBody(body.get());
    w.bodies.push_back(std::move(body));
    return w.bodies.back().get();
}
// Turns one world point into a frame on each body, so both must stand in their start pose when
// this is called. Axes 0 to 2 are linear and 3 to 5 angular. All start locked, as in Joint.
btGeneric6DofSpring2Constraint* BareJoint(BareWorld& w, btRigidBody* a, btRigidBody* b, btVector3 worldAnchor,
                                          btTransform* frameInBOut = nullptr) {
    btTransform fa = a->getWorldTransform().inverse() * btTransform(btQuaternion::getIdentity(), worldAnchor);
    btTransform fb = b->getWorldTransform().inverse() * btTransform(btQuaternion::getIdentity(), worldAnchor);
    auto j = std::make_unique<btGeneric6DofSpring2Constraint>(*a, *b, fa, fb, RO_XYZ);
    for (int axis = 0; axis < 6; ++axis) {
        j->setLimit(axis, 0, 0);
        j->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    }
    if (frameInBOut) *frameInBOut = fb;
    // The second argument switches off collisions between the two linked bodies.
    w.world.addConstraint(j.get(), true);
    w.joints.push_back(std::move(j));
    return static_cast<btGeneric6DofSpring2Constraint*>(w.joints.back().get());
}

BareBike BuildBareBike(BareWorld& w, Vector3 o) {
    BareBike b;
    b.offset = o;
    b.com = kComBase;
    auto box = [&](Vector3 size) {
        w.shapes.push_back(std::make_unique<btBoxShape>(Bt(size * 0.5f)));
        return w.shapes.back().get();
    };
    // The box sits inside a compound so that the centre of mass can move: shifting the child one
    // way moves the centre the other way within the box. With the centre 0.2 m low, the child
    // starts 0.2 m up.
    auto* compound = new btCompoundShape(false, 1);
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), Bt(-kComBase)), box(kBodySize));
    w.shapes.emplace_back(compound);
    b.compound = compound;
    b.body = BarePart(w, compound, o + kBodyAt + kComBase, kBodyMass);
    btVector3 inertia;
    // The inertia of the plain box replaces the one BarePart took from the compound.
    box(kBodySize)->calculateLocalInertia(kBodyMass, inertia);
    // Bullet turns a zero inertia into a zero inverse, so no impulse can spin the body about z.
    inertia.setZ(0);  // roll locked in the solver
    b.body->setMassProps(kBodyMass, inertia);
    b.body->updateInertiaTensor();
    w.shapes.push_back(std::make_unique<btSphereShape>(kWheelRadius));
    btCollisionShape* wheel = w.shapes.back().get();
    b.parts[0] = BarePart(w, box(kForkSize), o + kForkAt, kPartMass);
    b.parts[1] = BarePart(w, box(kArmSize), o + kArmAt, kPartMass);
    b.parts[2] = BarePart(w, wheel, o + kFrontAt, kWheelMass);
    b.parts[3] = BarePart(w, wheel, o + kRearAt, kWheelMass);
    // Joints: frame A on the part, frame B on the body (or the fork / swingarm for the axles).
    auto* slider = BareJoint(w, b.parts[0], b.body, Bt(o + kForkAt + Vector3(0, 0.2f, 0)), &b.bodyFrames[0]);
    slider->setLimit(1, -0.05f, 0.05f);
    slider->enableSpring(1, true);
    // The false keeps Bullet from lowering the stiffness to a value it considers stable for the
    // time step.
    slider->setStiffness(1, kForkSpring, false);
    slider->setDamping(1, kForkDamper, false);
    auto* pivot = BareJoint(w, b.parts[1], b.body, Bt(o + kArmAt + Vector3(0, 0, 0.3f)), &b.bodyFrames[1]);
    // A lower limit above the upper one means a free axis in Bullet.
    pivot->setLimit(3, 1, -1);
    pivot->enableSpring(3, true);
    pivot->setStiffness(3, kArmSpring, false);
    pivot->setDamping(3, kArmDamper, false);
    BareJoint(w, b.parts[2], b.parts[0], Bt(o + kFrontAt))->setLimit(3, 1, -1);
    BareJoint(w, b.parts[3], b.parts[1], Bt(o + kRearAt))->setLimit(3, 1, -1);
    auto* steer = BareJoint(w, b.parts[2], b.body, Bt(o + kFrontAt), &b.bodyFrames[2]);
    for (int axis : {0, 1, 2, 3, 5}) steer->setLimit(axis, 1, -1);
    steer->setLimit(4, -40 * Mathf::Deg2Rad, 40 * Mathf::Deg2Rad);
    b.bodyJoints[0] = slider;
    b.bodyJoints[1] = pivot;
    b.bodyJoints[2] = steer;
    // BareJoint gave these frames relative to the centre of mass. Adding the offset makes them
    // relative to the transform origin: the slider's y goes from 0.2 to 0. BareSetCom can then
    // subtract any new centre from them.
    for (int i = 0; i < 3; ++i) b.bodyFrames[i].setOrigin(b.bodyFrames[i].getOrigin() + Bt(kComBase));
    for (int i = 2; i < 4; ++i) {
        b.parts[i]->setIgnoreCollisionCheck(b.body, true);
        b.parts[i]->setIgnoreCollisionCheck(b.parts[0], true);
        b.parts[i]->setIgnoreCollisionCheck(b.parts[1], true);
    }
    return b;
}

// Moves the body's centre of mass keeping its pose (as the layer does).
void BareSetCom(BareWorld& w, BareBike& b, Vector3 com) {
    Vector3 delta = com - b.com;
    if (delta.x == 0 && delta.y == 0 && delta.z == 0) return;
    btVector3 d = Bt(delta);
    btTransform child = b.compound->getChildTransform(0);
    // The child moves against the centre of mass, and the body's origin moves with it below, so
    // the box stays where it was in the world.
    child.setOrigin(child.getOrigin() - d);
    b.compound->updateChildTransform(0, child, false);
    b.compound->recalculateLocalAabb();
    btTransform x = b.body->getWorldTransform();
    btVector3 shift = x.getBasis() * d;
    x.setOrigin(x.getOrigin() + shift);
    b.body->setWorldTransform(x);
    // The velocity of a rigid body differs from point to point, so the new centre gets the old
    // velocity plus the spin's share over the shift. Without it the body's motion would change.
    b.body->setLinearVelocity(b.body->getLinearVelocity() + b.body->getAngularVelocity().cross(shift));
    // Cached contact points are stored relative to the centre of mass and have to move with it, or
    // they would slip along the body. The loop visits the manifolds of the whole world, so its
    // length grows with the number of bikes.
    for (int i = 0, n = w.dispatcher.getNumManifolds(); i < n; ++i) {
        btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        bool a = m->getBody0() == b.body, c = m->getBody1() == b.body;
        if (!a && !c) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            if (a) m->getContactPoint(k).m_localPointA -= d;
            if (c) m->getContactPoint(k).m_localPointB -= d;
        }
    }
    b.com = com;
    for (int i = 0; i < 3; ++i) {
        btTransform fb = b.bodyFrames[i];
        fb.setOrigin(fb.getOrigin() - Bt(com));
        // Moving the centre from z 0 to 0.1 takes the slider's body-side frame from z 0.6 to 0.5,
        // which is the same spot on the body. The frame on the part does not change.
        b.bodyJoints[i]->setFrames(b.bodyJoints[i]->getFrameOffsetA(), fb);
    }
}

// Writes the body's rotation (about its transform origin) and carries the jointed parts along.
void BareSetRotation(BareBike& b, btQuaternion q) {
    btTransform x = b.body->getWorldTransform();
    btVector3 origin = x.getOrigin() - x.getBasis() * Bt(b.com);
    // This is the turn from the old rotation to the new one in world axes. The parts are swung by
    // it about the body's transform origin, so their places relative to the body are kept.
    btQuaternion dq = q * x.getRotation().inverse();
    btTransform nx(q, origin + quatRotate(q, Bt(b.com)));
    b.body->setWorldTransform(nx);
    for (btRigidBody* p : b.parts) {
        btTransform px = p->getWorldTransform();
        px.setOrigin(origin + quatRotate(dq, px.getOrigin() - origin));
        px.setRotation((dq * px.getRotation()).normalized());
        p->setWorldTransform(px);
        // Turning the spin as well keeps each wheel rotating about its own axle after the lean.
        // Linear velocities are left alone.
        p->setAngularVelocity(quatRotate(dq, p->getAngularVelocity()));
    }
}

// Removes the part of the spin that lies along the body's forward axis. The zero inertia stops
// impulses from adding roll, but when the body turns, an existing spin can gain a component along
// the new axis.
void LockRoll(btRigidBody* body) {
    btVector3 fwd = body->getWorldTransform().getBasis().getColumn(2);
    btVector3 w = body->getAngularVelocity();
    body->setAngularVelocity(w - fwd * fwd.dot(w));
}

// The current centre of mass is kept, so it is added to the body's start position; the compound
// and joint frames already match it.
void BareReset(BareBike& b) {
    const Vector3 at[4] = {kForkAt, kArmAt, kFrontAt, kRearAt};
    b.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(b.offset + kBodyAt + b.com)));
    for (int i = 0; i < 4; ++i) b.parts[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(b.offset + at[i])));
    for (btRigidBody* r : {b.body, b.parts[0], b.parts[1], b.parts[2], b.parts[3]}) {
        r->setLinearVelocity(btVector3(0, 0, 0));
        r->setAngularVelocity(btVector3(0, 0, 0));
        r->setInterpolationWorldTransform(r->getWorldTransform());
    }
}

// The bare-Bullet scenario as an object, so that other benchmarks can time it as their anchor.
class BareRun {
public:
    explicit BareRun(int n) {
        w.world.setGravity(btVector3(0, -9.81f, 0));
        w.world.setForceUpdateAllAabbs(false);
        w.world.setLatencyMotionStateInterpolation(false);
        w.world.getSolverInfo().m_numIterations = kIterations;
        w.world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        w.world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
        // The callback is one global pointer. It is saved here and put back by the destructor, so
        // objects of this class have to be destroyed in the reverse order of their creation.
        previous = gContactAddedCallback;
        gContactAddedCallback = EdgeCallback;
        GroundMesh(w.vertices, w.indices);
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(w.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(w.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(w.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(w.vertices.data());
        part.m_vertexStride = sizeof(Vector3);
        w.mesh = std::make_unique<btTriangleIndexVertexArray>();
        w.mesh->addIndexedMesh(part, PHY_INTEGER);
        auto* meshShape = new btBvhTriangleMeshShape(w.mesh.get(), true, true);
        meshShape->setMargin(0.04f);
        // The edge data is what btAdjustInternalEdgeContacts works from, so it must be attached
        // before the first step.
        btGenerateInternalEdgeInfo(meshShape, &w.edges);
        w.shapes.emplace_back(meshShape);
        w.ground = std::make_unique<btCollisionObject>();
        w.ground->setCollisionShape(meshShape);
        w.ground->setFriction(kFriction);
        w.ground->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        w.world.addCollisionObject(w.ground.get());
        for (int i = 0; i < n; ++i) bikes.push_back(BuildBareBike(w, {(i - n * 0.5f) * kSpacing, 0, kStartZ}));
        poses.resize(bikes.size() * 5);
        // Bullet's damping law for the same 1/s value.
        for (BareBike& b : bikes) b.body->setDamping(kDrag, 0.05f);
        for (BareBike& b : bikes)
            for (btRigidBody* p : b.parts) p->setDamping(0, 0.05f);
        // The same 50 untimed steps as in BM_BikeAssembly, so both versions start measuring at the
        // same phase of the weave.
        for (int i = 0; i < 50; ++i) Step();
    }
    ~BareRun() { gContactAddedCallback = previous; }

    void Step() {
        for (BareBike& b : bikes) Control(b);
        // With zero substeps allowed, Bullet takes exactly one step of the given length instead of
        // saving up time for fixed ones.
        w.world.stepSimulation(kStep, 0, kStep);
        size_t i = 0;
        for (BareBike& b : bikes) {
            // The solver and the body's turning may have brought roll back, so it is removed again
            // before the poses are read.
            LockRoll(b.body);
            poses[i++] = b.body->getWorldTransform();
            for (btRigidBody* p : b.parts) poses[i++] = p->getWorldTransform();
        }
        benchmark::DoNotOptimize(poses.data());
        ++step;
    }
    // The leading colons reach the free function, which the member of the same name hides.
    bool Away() const { return ::Away(At(bikes[0])) || ::Away(At(bikes.back())); }
    void Reset() {
        for (BareBike& b : bikes) BareReset(b);
    }
    float Speed() const { return bikes[0].body->getLinearVelocity().length(); }

private:
    static Vector3 At(const BareBike& b) {
        const btVector3& o = b.body->getWorldTransform().getOrigin();
        return Vector3(o.x(), o.y(), o.z());
    }
    void Control(BareBike& b) {
        const btMatrix3x3& basis = b.body->getWorldTransform().getBasis();
        // An impulse is the torque times the step: 150 * 0.02 = 3 N·m·s here, and 300 * 0.02 = 6
        // N·s for the push below. Both use the basis before the lean changes it, since the
        // reference follows the body.
        b.parts[3]->applyTorqueImpulse(basis.getColumn(0) * (kDriveTorque * kStep));
        b.body->applyCentralImpulse(basis.getColumn(2) * (kPush * kStep));
        // The layer writes Euler(pitch, yaw, lean) in the engine's z-x-y order: the same here.
        btQuaternion q = b.body->getWorldTransform().getRotation();
        Vector3 e = Quaternion(q.x(), q.y(), q.z(), q.w()).eulerAngles();
        Quaternion target = Quaternion::Euler(e.x, e.y, LeanAt(step));
        BareSetRotation(b, btQuaternion(target.x, target.y, target.z, target.w));
        // The rotation just written has moved the forward axis, so the spin is cleared against the
        // new one. The centre of mass comes after, as its shift depends on the new rotation.
        LockRoll(b.body);
        BareSetCom(w, b, ComAt(step));
        for (int k = 2; k < 4; ++k) {
            btVector3 from = b.parts[k]->getWorldTransform().getOrigin();
            btCollisionWorld::ClosestRayResultCallback ray(from, from - btVector3(0, 100, 0));
            w.world.rayTest(from, from - btVector3(0, 100, 0), ray);
            benchmark::DoNotOptimize(ray.hasHit());
        }
    }

    BareWorld w;
    std::vector<BareBike> bikes;
    std::vector<btTransform> poses;
    long step = 0;
    ::ContactAddedCallback previous = nullptr;
};

void BM_BareBulletBikeAssembly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BareRun run(n);
    for (auto _ : state) {
        run.Step();
        if (run.Away()) {
            state.PauseTiming();
            run.Reset();
            state.ResumeTiming();
        }
    }
    state.counters["speed_m_s"] = run.Speed();
    Report(state, n);
}
BENCHMARK(BM_BareBulletBikeAssembly)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

struct BareAssemblyAnchor::Run {
    BareRun bare;
    explicit Run(int bikes) : bare(bikes) {}
};
BareAssemblyAnchor::BareAssemblyAnchor(int bikes) : run_(std::make_unique<Run>(bikes)) {}
BareAssemblyAnchor::~BareAssemblyAnchor() = default;

// Returns the total in microseconds. The clock runs around each step alone, so resets of bikes
// that went too far are not counted.
double BareAssemblyAnchor::TimeSteps(int steps) {
    // Bullet's contact callback is one global: the bare one while these steps run, then back to
    // whatever world was there (our layer's, between the turns of a benchmark).
    const ::ContactAddedCallback outside = gContactAddedCallback;
    gContactAddedCallback = EdgeCallback;
    double total = 0;
    for (int i = 0; i < steps; ++i) {
        auto start = std::chrono::steady_clock::now();
        run_->bare.Step();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (run_->bare.Away()) run_->bare.Reset();
    }
    gContactAddedCallback = outside;
    return total;
}

// Builds a world, including its warm-up, for this one call, and none of that is timed. The number
// of steps must be positive, since the total is divided by it.
double BareAssemblyMicrosPerStep(int bikes, int steps) { return BareAssemblyAnchor(bikes).TimeSteps(steps) / steps; }
