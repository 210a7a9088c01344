/*
 * Builds a working bike as an object tree from one BikeData record: simulated bodies, visible
 * parts, rider and components. BuildBike is the path through it. It makes the materials, root
 * body, steering assembly, jointed fork and swingarm and then the physics wheels, and finally
 * hands those objects to the controller and suspension components. The order matters, because a
 * joint is given a body that must already exist and the components take finished parts. Drawing
 * and simulation are kept apart: Part adds a mesh without a collider, while the root's box and two
 * wheel spheres do the touching. Meshes are shared between bikes, materials are not.
 */
#include "content/BikeFactory.h"

#include <map>

#include "content/BikeAccessories.h"
#include "content/BikeCamera.h"
#include "content/BikePieces.h"
#include "content/DeliveryContent.h"
#include "content/rider/RagdollFactory.h"
#include "content/rider/RiderFactory.h"
#include "content/rider/Tricks.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/bike/MotoController.h"
#include "game/bike/MotoSuspensionManager.h"
#include "game/delivery/DeliveryController.h"
#include "game/input/MobileController0.h"
#include "game/rider/HandController.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoProceduralIKHandler.h"
#include "game/rider/MotoStatus.h"
#include "game/workshop/OficinaController.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"

using namespace engine;

namespace content {
namespace {

// Fork and swingarm sit between a heavy body and the wheels; with small inertias the solver cannot
// keep that chain together under load (centimetres of joint separation at rest).
constexpr float kLinkInertia = 4.0f;  // kg·m²

// Meshes shared by every bike: built once, drawn by many renderers.
struct MeshCache {
    // Entries are not removed, so a mesh stays loaded after the last bike that drew it is gone.
    // Editing a cached mesh in place would change it on every bike that uses it.
    std::map<std::string, std::shared_ptr<Mesh>> meshes;
    template <class F>
    std::shared_ptr<Mesh> Get(const std::string& key, F&& make) {
        // A hit returns the stored mesh without running `make`, so the key has to name the kind of
        // shape and each value that varies. Two different shapes under one key would both get the
        // mesh that was made first.
        auto it = meshes.find(key);
        if (it != meshes.end()) return it->second;
        auto m = make();
        meshes[key] = m;
        return m;
    }
};
// The cache is created on first use and is the same object for all the shape helpers below, so a
// second bike finds the meshes of the first.
MeshCache& Meshes() {
    static MeshCache cache;
    return cache;
}

// Each call makes a new material, even for a name used before. Parts that should change colour
// together must therefore be given the same returned pointer, not two calls with equal arguments.
std::shared_ptr<Material> Paint(const std::string& name, Color c, float gloss = 0.5f) {
    auto m = std::make_shared<Material>(name);
    m->setColor(c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

// Position and angles are in the parent's space. The mesh and material are attached as shared
// objects, so a later colour change on the material shows on all parts that hold it.
GameObject* Part(GameObject& parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                 const std::shared_ptr<Material>& mat, Vector3 pos, Vector3 euler = Vector3::zero()) {
    GameObject* go = GameObject::Create(name, parent.transform());
    go->transform()->SetLocalPositionAndRotation(pos, Quaternion::Euler(euler));
    go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
    go->AddComponent<MeshRenderer>()->setSharedMaterial(mat);
    return go;
}

std::shared_ptr<Mesh> Box(Vector3 s) {
    return Meshes().Get(Str("box", s.x, "x", s.y, "x", s.z), [&] { return Primitives::Box(s); });
}
// The corner detail of 3 is left out of the key because it is fixed here. If it became a parameter
// it would have to join the key, or boxes of equal size would all get the detail of the first one
// built. The same goes for the segment counts of the cylinders and tyres below.
std::shared_ptr<Mesh> RBox(Vector3 s, float r) {
    return Meshes().Get(Str("rbox", s.x, "x", s.y, "x", s.z, "r", r), [&] { return Primitives::RoundedBox(s, r, 3); });
}
std::shared_ptr<Mesh> Cyl(float r, float h) {
    return Meshes().Get(Str("cyl", r, "x", h), [&] { return Primitives::Cylinder(r, h, 16); });
}
// `r` is the outer radius, while the torus takes the radius of the tube's centre line. With r =
// 0.3 and tube = 0.06 the centre line is at 0.24 and the tread ends at 0.24 + 0.06 = 0.3, the same
// radius as the wheel's sphere collider.
std::shared_ptr<Mesh> Tyre(float r, float tube) {
    return Meshes().Get(Str("tyre", r, "x", tube), [&] { return Primitives::Torus(r - tube, tube, 28, 10); });
}

// A visible wheel: the named object sits at the axle; its first child, the rim, spins.
GameObject* VisualWheel(GameObject& parent, const std::string& name, Vector3 axle, float radius, bool thin,
                        const std::shared_ptr<Material>& rubber, const std::shared_ptr<Material>& metal) {
    GameObject* wheel = GameObject::Create(name, parent.transform());
    wheel->transform()->setLocalPosition(axle);
    GameObject* rim = GameObject::Create("Rim", wheel->transform());
    float tube = thin ? 0.025f : 0.06f;
    // The torus lies around y; turn it so the wheel rolls about x.
    Part(*rim, "Tyre", Tyre(radius, tube), rubber, Vector3::zero(), {0, 0, 90});
    Part(*rim, "Hub", Cyl(thin ? 0.03f : 0.07f, thin ? 0.08f : 0.14f), metal, Vector3::zero(), {0, 0, 90});
    int spokes = thin ? 8 : 5;
    // The spoke runs from the axle into the tyre's tube, so no gap shows. With radius 0.3 and tube
    // 0.06 it is 0.3 - 0.09 = 0.21 long, and the tube's inner edge is at 0.18.
    float spokeLen = radius - tube * 1.5f;
    for (int i = 0; i < spokes; ++i) {
        // Spokes are spread evenly about the x axis: five of them stand at 0, 72, 144, 216 and 288
        // degrees. The box is centred on its own middle, so it is moved out by half its length and
        // turned by the same angle, which keeps its inner end on the axle.
        float a = 360.0f * static_cast<float>(i) / static_cast<float>(spokes);
        Quaternion q = Quaternion::Euler(a, 0, 0);
        Vector3 mid = q * Vector3(0, spokeLen * 0.5f, 0);
        GameObject* s = Part(*rim, "Spoke", Box({0.02f, spokeLen, thin ? 0.006f : 0.035f}), metal, mid);
        s->transform()->setLocalRotation(q);
    }
    return wheel;
}

// Locks all six degrees of freedom, so the two bodies are rigidly joined until something frees an
// axis. The wheels free their spin right after this call, and the fork and swingarm are left to
// the suspension component. Both objects need their Rigidbody first. With the axis along x and the
// secondary axis up, the joint's y is the bike's vertical.
void AddJoint(GameObject& go, Rigidbody* to, Vector3 axis) {
    auto* j = go.AddComponent<ConfigurableJoint>();
    j->setConnectedBody(to);
    j->setAxis(axis);
    j->setSecondaryAxis(Vector3::up());
    j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
}

// Every body of the bike is made here with the iteration count from the data, so the links of the
// jointed chain are solved with equal effort.
Rigidbody* Body(GameObject& go, float mass, int iterations) {
    auto* rb = go.AddComponent<Rigidbody>();
    rb->setMass(mass);
    rb->setSolverIterations(iterations);
    rb->setSleepThreshold(0);  // a parked bike must still answer the throttle
    return rb;
}

// Body work for each kind of bike, on the bike's root (which sits on the ground between the wheels).
// With `pieces` the exhaust, seat and bodywork are the workshop's piece groups instead.
void StyleBody(GameObject& root, Transform* handles, const BikeData& d,
               const std::shared_ptr<Material>& paint, const std::shared_ptr<Material>& trim,
               const std::shared_ptr<Material>& metal, const std::shared_ptr<Material>& seat, bool pieces) {
    const float half = d.wheelbase * 0.5f;
    // The root is on the ground, so body heights are measured from the rear axle and larger wheels
    // lift the whole body. With a rear radius of 0.3 the engine is at 0.3 + 0.12 = 0.42 and the
    // tail at 0.85.
    const float axleY = d.rearRadius;
    const std::string& s = d.style;
    if (s == "pedal") {
        // A diamond frame of thin tubes, a saddle and the crank.
        Part(root, "TopTube", Cyl(0.018f, 0.62f), paint, {0, 0.82f, 0.08f}, {80, 0, 0});
        Part(root, "DownTube", Cyl(0.02f, 0.72f), paint, {0, 0.6f, 0.2f}, {-55, 0, 0});
        Part(root, "SeatTube", Cyl(0.018f, 0.55f), paint, {0, 0.62f, -0.12f}, {-15, 0, 0});
        Part(root, "ChainStay", Cyl(0.012f, 0.45f), paint, {0, 0.38f, -0.3f}, {80, 0, 0});
        Part(root, bikeparts::kSeat, RBox({0.14f, 0.05f, 0.26f}, 0.02f), seat, {0, 0.93f, -0.2f});
        // The pedal bike is complete at this point; going on would give it an engine, a tank and a
        // tail.
        return;
    }
    // Motor bikes: engine block, tank, seat, tail, exhaust; each kind adds its own shapes.
    Part(root, "Engine", RBox({0.3f, 0.3f, 0.38f}, 0.05f), metal, {0, axleY + 0.12f, 0.02f});
    Part(root, "Frame", RBox({0.12f, 0.1f, 0.9f}, 0.03f), trim, {0, axleY + 0.42f, 0.05f}, {-12, 0, 0});
    // Each shape that a piece group replaces is guarded by `pieces`. Without the guard, the fixed
    // exhaust would be drawn inside the chosen workshop exhaust and would stay when the player
    // switches to another. The tank, tail, frame and engine have no piece group and are built
    // either way.
    if (!pieces) Part(root, "Exhaust", Cyl(0.045f, 0.7f), metal, {0.16f, axleY + 0.05f, -0.3f}, {95, 0, 0});
    Part(root, "Tail", RBox({0.22f, 0.12f, 0.35f}, 0.04f), paint, {0, axleY + 0.55f, -0.48f}, {-8, 0, 0});
    // The same function places the workshop seat, so the seat is at the same spot whether or not
    // the bike has pieces.
    const SeatShape seatShape = SeatFor(d);
    if (!pieces) Part(root, bikeparts::kSeat, RBox(seatShape.size, 0.03f), seat, seatShape.position);
    if (s == "sport") {
        if (!pieces) {
            Part(root, "Fairing", RBox({0.42f, 0.45f, 0.7f}, 0.12f), paint, {0, axleY + 0.48f, 0.35f},
                 {-20, 0, 0});
            Part(root, "Screen", RBox({0.3f, 0.2f, 0.03f}, 0.05f), trim, {0, axleY + 0.78f, 0.55f},
                 {-35, 0, 0});
        }
        Part(root, "Tank", RBox({0.36f, 0.22f, 0.42f}, 0.09f), paint, {0, axleY + 0.62f, 0.02f});
    } else if (s == "trail") {
        Part(root, "Tank", RBox({0.32f, 0.22f, 0.42f}, 0.08f), paint, {0, axleY + 0.66f, 0.08f});
        Part(root, "RearFender", RBox({0.16f, 0.03f, 0.5f}, 0.01f), paint, {0, axleY + 0.6f, -0.62f}, {-15, 0, 0});
        // The front fender and number plate are parented to the handles so that they turn with the
        // steering. Their heights still count from the ground and their z from the front axle,
        // because that is where the handles' origin is.
        Part(*handles->gameObject(), "FrontFender", RBox({0.14f, 0.03f, 0.42f}, 0.01f), paint,
             {0, d.frontRadius + 0.12f, 0.05f}, {10, 0, 0});
        Part(*handles->gameObject(), "NumberPlate", RBox({0.26f, 0.22f, 0.03f}, 0.04f), trim, {0, 0.62f, 0.12f}, {-15, 0, 0});
    } else {
        // street and police: a round tank, a flat seat, a round headlight.
        Part(root, "Tank", RBox({0.34f, 0.24f, 0.44f}, 0.1f), paint, {0, axleY + 0.6f, 0.1f});
        if (!pieces)
            Part(root, "SideCover", RBox({0.3f, 0.16f, 0.2f}, 0.04f), paint, {0, axleY + 0.38f, -0.15f});
        if (s == "police") {
            if (!pieces)
                Part(root, "Windshield", RBox({0.5f, 0.35f, 0.03f}, 0.08f), trim, {0, axleY + 0.95f, 0.52f},
                     {-15, 0, 0});
            Part(root, "CaseLeft", RBox({0.18f, 0.3f, 0.4f}, 0.05f), paint, {-0.28f, axleY + 0.32f, -0.45f});
            Part(root, "CaseRight", RBox({0.18f, 0.3f, 0.4f}, 0.05f), paint, {0.28f, axleY + 0.32f, -0.45f});
            Part(root, "SirenMast", Cyl(0.018f, 0.28f), trim, {0, axleY + 0.68f, -0.55f});
        }
    }
    (void)half;
}

}  // namespace

void BuildBike(GameObject& root, const BikeData& d) {
    const float half = d.wheelbase * 0.5f;
    // Both axles are in the root's space, with the root on the ground midway between the wheels. A
    // wheelbase of 1.4 puts the axles at z = 0.7 and z = -0.7, each as high as its wheel's radius,
    // so both tyres just touch the ground.
    const Vector3 frontAxle(0, d.frontRadius, half), rearAxle(0, d.rearRadius, -half);
    const bool pedal = d.style == "pedal";

    // These five materials are made once per bike and passed to nearly all its parts, so
    // recolouring one of them recolours its parts on this bike and leaves other bikes alone.
    auto paint = Paint("Paint", d.paint, 0.6f);
    auto trim = Paint("Trim", d.trim, 0.3f);
    auto metal = Paint("Metal", {0.62f, 0.63f, 0.66f, 1}, 0.7f);
    auto rubber = Paint("Rubber", {0.06f, 0.06f, 0.06f, 1}, 0.05f);
    auto seat = Paint("Seat", {0.08f, 0.07f, 0.07f, 1}, 0.1f);

    // Body: the bike's root. Its colliders and those of its parts ignore the bike's own ground rays.
    root.layer = Physics::IgnoreRaycastLayer;
    // This body must exist before the fork and swingarm are made, since their joints connect to
    // it.
    Rigidbody* body = Body(root, d.bodyMass, d.solverIterations);
    body->setDrag(d.bodyDrag);
    body->setAngularDrag(d.bodyAngularDrag);
    auto* box = root.AddComponent<BoxCollider>();
    box->setCenter(d.boxCenter);
    box->setSize(d.boxSize);

    // Steering assembly: turns about its own up axis through the front axle.
    GameObject* handles = GameObject::Create(bikeparts::kHandles, root.transform());
    // The origin is on the ground below the front axle, not at the axle's height, so heights of
    // parts on the handles can be read as heights above the ground.
    handles->transform()->setLocalPosition({0, 0, half});
    // BuildHandlebar in BikePieces.cpp works out the motor bike's bar height with the same sum,
    // front radius + 0.78. Change one and the workshop bars no longer meet the grips, dash and
    // mirrors placed here.
    float barY = pedal ? 1.02f : d.frontRadius + 0.78f;
    // Motor bikes: the bars, exhaust, seat and bodywork are the workshop's piece groups.
    const bool pieces = !pedal && AddPieceGroups(root, handles->transform(), d,
                                                 BikeColours{paint, trim, metal, seat, rubber});
    // `pieces` is false for a pedal bike and for a motor bike whose style has no piece data. Such
    // a bike gets this plain bar, and StyleBody adds its plain seat and, on a motor bike, exhaust
    // and bodywork.
    if (!pieces)
        Part(*handles, bikeparts::kHandlebar, Cyl(0.018f, pedal ? 0.56f : 0.7f), trim, {0, barY, -0.12f}, {0, 0, 90});
    // The grips belong to the bike and not to a bar piece, so they stay when the bars are swapped.
    // A motor bike's grip is 0.12 long around x = 0.33, from 0.27 to 0.39, and overlaps the
    // workshop bars that end at 0.28.
    Part(*handles, "GripLeft", Cyl(0.025f, 0.12f), seat, {pedal ? -0.26f : -0.33f, barY, -0.12f}, {0, 0, 90});
    Part(*handles, "GripRight", Cyl(0.025f, 0.12f), seat, {pedal ? 0.26f : 0.33f, barY, -0.12f}, {0, 0, 90});
    if (!pedal) {
        // The dash between the grips, tilted towards the rider: a dark housing and a pale dial face.
        GameObject* dash = Part(*handles, bikeparts::kDash, RBox({0.24f, 0.12f, 0.07f}, 0.03f),
                                Paint("DashHousing", {0.08f, 0.08f, 0.09f, 1}, 0.4f),
                                {0, barY + 0.08f, -0.06f}, {-35, 0, 0});
        // The dash is 0.07 deep, so its face towards the rider is at z = -0.035. A dial 0.01 thick
        // centred at -0.036 sticks out by 0.006, which keeps the two surfaces from flickering.
        Part(*dash, "DashDial", Cyl(0.045f, 0.01f), Paint("DashDial", {0.9f, 0.92f, 0.86f, 1}, 0.2f),
             {-0.05f, 0, -0.036f}, {90, 0, 0});
        Part(*dash, "DashDialRight", Cyl(0.035f, 0.01f), Paint("DashDial", {0.9f, 0.92f, 0.86f, 1}, 0.2f),
             {0.06f, 0, -0.036f}, {90, 0, 0});
    }
    // The legs reach from the axle up to the bar, so each is centred half a length above the axle.
    // On a motor bike that length is 0.78 whatever the wheel size; on a pedal bike it is 1.02 less
    // the radius.
    float forkLen = barY - d.frontRadius;
    for (float side : {-1.0f, 1.0f})
        Part(*handles, "ForkLeg", Cyl(pedal ? 0.012f : 0.03f, forkLen), pedal ? paint : metal,
             {side * (pedal ? 0.05f : 0.1f), d.frontRadius + forkLen * 0.5f, -0.06f}, {-6, 0, 0});
    if (!pedal) {
        for (float side : {-1.0f, 1.0f}) {
            Part(*handles, "MirrorStem", Cyl(0.008f, 0.2f), trim, {side * 0.28f, barY + 0.09f, -0.11f}, {0, 0, side * 12});
            Part(*handles, "Mirror", RBox({0.09f, 0.06f, 0.02f}, 0.02f), metal, {side * 0.3f, barY + 0.2f, -0.1f});
        }
    }
    // The visible wheel hangs on the handles and so turns with the steering. It is a separate
    // object from the physics wheel made below, and the controller is given both.
    GameObject* frontWheel = VisualWheel(*handles, bikeparts::kFrontWheel, {0, d.frontRadius, 0}, d.frontRadius, pedal,
                                         rubber, metal);

    // Front fork body: slides along its y axis on a spring (set up by the suspension component).
    GameObject* fork = GameObject::Create(bikeparts::kFrontSuspension, root.transform());
    // The fork body starts exactly at the front axle, where the front physics wheel is also
    // placed, so the joint between them begins without any offset.
    fork->transform()->setLocalPosition(frontAxle);
    Rigidbody* forkRb = Body(*fork, d.forkMass, d.solverIterations);
    forkRb->setInertiaTensor(Vector3::one() * kLinkInertia);
    AddJoint(*fork, body, Vector3::right());

    // Rear swingarm body: swings about its x axis through the pivot ahead of the rear wheel.
    Vector3 pivot(0, d.rearRadius + 0.08f, -half + d.swingarmLength);
    GameObject* arm = GameObject::Create(bikeparts::kRearSuspension, root.transform());
    arm->transform()->setLocalPosition(pivot);
    Rigidbody* armRb = Body(*arm, d.swingarmMass, d.solverIterations);
    armRb->setInertiaTensor(Vector3::one() * kLinkInertia);
    AddJoint(*arm, body, Vector3::right());
    // The arm is not rotated, so this difference is also the axle's position in the arm's space.
    // With wheelbase 1.4, arm length 0.5 and rear radius 0.3, the pivot is (0, 0.38, -0.2), the
    // axle (0, 0.3, -0.7) and the result (0, -0.08, -0.5).
    Vector3 toAxle = rearAxle - pivot;
    if (!pedal) {
        // Cylinders stand along y, so each beam is turned from up to the direction of the axle and
        // centred halfway along it.
        Quaternion along = Quaternion::FromToRotation(Vector3::up(), toAxle.normalized());
        for (float side : {-1.0f, 1.0f}) {
            GameObject* beam = Part(*arm, "Swingarm", Cyl(0.025f, toAxle.magnitude()), trim,
                                    Vector3(side * 0.1f, 0, 0) + toAxle * 0.5f);
            beam->transform()->setLocalRotation(along);
        }
    }
    GameObject* rearWheel = VisualWheel(*arm, bikeparts::kRearWheel, toAxle, d.rearRadius, pedal, rubber, metal);

    // Physics wheels, jointed to the fork and the swingarm, free to spin about x.
    // The tyres give a little on contact, so a kerb's edge compresses them instead of flinging the
    // wheel upwards in one step.
    auto tyreMaterial = [&d](Vector2 f, const char* name) {
        auto m = std::make_shared<PhysicMaterial>(name, f.x, f.y);
        m->contactStiffness = d.tyreStiffness;
        m->contactDamping = d.tyreDamping;
        return m;
    };
    // Front and rear tyres have their own materials because their friction is tuned separately.
    // The controller is later given these same objects, so a change made through it reaches the
    // colliders.
    auto frontMat = tyreMaterial(d.tuning.wheelFrictionSettings.fFriction, "FrontTyre");
    auto rearMat = tyreMaterial(d.tuning.wheelFrictionSettings.rFriction, "RearTyre");
    // Makes one rolling wheel. It is a child of the root rather than of the fork or swingarm, and
    // the joint alone ties it to `to`. The sphere's radius must equal the visible wheel's radius,
    // or the tyre would be seen to float or sink.
    auto wheelBody = [&](const char* name, Vector3 at, float radius, Rigidbody* to, std::shared_ptr<PhysicMaterial> m) {
        GameObject* w = GameObject::Create(name, root.transform());
        w->layer = Physics::IgnoreRaycastLayer;
        w->transform()->setLocalPosition(at);
        Body(*w, d.wheelMass, d.solverIterations);
        auto* sphere = w->AddComponent<SphereCollider>();
        sphere->setRadius(radius);
        sphere->setSharedMaterial(std::move(m));
        AddJoint(*w, to, Vector3::right());
        // This has to come after AddJoint, which locks every axis; done before, the wheel could
        // not roll.
        w->GetComponent<ConfigurableJoint>()->angularXMotion = ConfigurableJointMotion::Free;
        return w;
    };
    GameObject* fPhys = wheelBody(bikeparts::kFrontPhysicsWheel, frontAxle, d.frontRadius, forkRb, frontMat);
    GameObject* rPhys = wheelBody(bikeparts::kRearPhysicsWheel, rearAxle, d.rearRadius, armRb, rearMat);

    // Rear spring, lamps and the body work.
    GameObject* spring = nullptr;
    if (!pedal) {
        spring = Part(root, bikeparts::kSpring, Cyl(0.04f, 0.3f), Paint("Spring", {0.85f, 0.75f, 0.1f, 1}, 0.6f),
                      {0.12f, d.rearRadius + 0.32f, -0.25f}, {-30, 0, 0});
    }
    // StyleBody needs the handles to exist, since the trail style hangs parts on them, and it must
    // get the same `pieces` answer as the bars above.
    StyleBody(root, handles->transform(), d, paint, trim, metal, seat, pieces);
    AddBikeAccessories(root, handles->transform(), d);
    GameObject* pedals = nullptr;
    if (d.pedals) {
        pedals = GameObject::Create(bikeparts::kPedals, root.transform());
        pedals->transform()->setLocalPosition({0, 0.32f, -0.05f});
        // The crank is 0.34 long, so its ends are 0.17 from the centre, where the two pedals are
        // placed on opposite sides. With the centre at 0.32, the lower pedal passes about 0.15
        // above the ground.
        Part(*pedals, "Crank", Box({0.02f, 0.34f, 0.03f}), metal, Vector3::zero());
        Part(*pedals, "PedalLeft", Box({0.1f, 0.02f, 0.06f}), trim, {-0.08f, 0.17f, 0});
        Part(*pedals, "PedalRight", Box({0.1f, 0.02f, 0.06f}), trim, {0.08f, -0.17f, 0});
        Part(*pedals, "Chainring", Cyl(0.1f, 0.01f), metal, {0.05f, 0, 0}, {0, 0, 90});
    }

    // The rider, seated with its hands on the grips and its feet on the footpegs.
    // Crash logic, delivery state and the rider with its animation component and hands.
    auto* status = root.AddComponent<game::MotoStatus>();
    status->impactThreshold = d.impactThreshold;
    status->angularThreshold = d.angularThreshold;
    status->safeTime = d.safeTime;
    root.AddComponent<game::DeliveryController>();
    AddDeliveryBag(root, d);
    // When no rider is built, the animation, hands, tricks and ragdoll template are left out
    // together, and the bike still gets its controller and the other components below.
    if (GameObject* rider = BuildRider(root, d)) {
        auto* anim = rider->AddComponent<game::MotoAnimController>();
        Transform* rig = rider->transform()->Find(riderparts::kRig);
        auto part = [&](Transform* under, const char* name) -> GameObject* {
            // Any missing link gives null instead of a crash: without the rig, the three IK fields
            // are null.
            Transform* t = under ? under->Find(name) : nullptr;
            return t ? t->gameObject() : nullptr;
        };
        anim->chestIK = part(rig, riderparts::kChestIK);
        anim->leftFootIK = part(rig, riderparts::kLeftFootIK);
        anim->leftFootIdleIK = part(rig, riderparts::kLeftFootIdleIK);
        anim->characterGeometry = part(rider->transform(), riderparts::kBody);
        auto* pose = rider->AddComponent<game::MotoProceduralIKHandler>();
        pose->MaxMin = RiderSeatFor(d.style).MaxMin;
        pose->rotationOffset = RiderSeatFor(d.style).rotationOffset;
        for (const char* hand : {"mixamorig:LeftHand", "mixamorig:RightHand"})
            if (Transform* h = rider->transform()->FindDeep(hand)) h->gameObject()->AddComponent<game::HandController>();
        AddTricks(root, d);
        // The ragdoll template is given the seated rider's height above the root.
        status->ragdollTemplate = RagdollTemplate(d, rider->transform()->localPosition().y);
    }

    // Components.
    auto* moto = root.AddComponent<game::MotoController>();
    // The tuning is assigned as a whole before the materials and parts are set, so that this
    // assignment cannot overwrite them.
    moto->tuning() = d.tuning;
    moto->wheelFrictionSettings.fPhysicMaterial = frontMat;
    moto->wheelFrictionSettings.rPhysicMaterial = rearMat;
    moto->motoGeometry.handles = handles;
    moto->motoGeometry.fVisualWheel = frontWheel;
    moto->motoGeometry.rVisualWheel = rearWheel;
    moto->motoGeometry.fPhysicsWheel = fPhys;
    moto->motoGeometry.rPhysicsWheel = rPhys;
    // Null when the data has no pedals. This depends on `d.pedals`, not on the "pedal" style.
    moto->motoGeometry.Pedals = pedals;
    moto->motoGeometry.pedalSpeed = d.pedalSpeed;

    auto* suspension = root.AddComponent<game::MotoSuspensionManager>();
    suspension->enable = d.suspension;
    suspension->fSuspension = fork;
    suspension->rSuspension = arm;
    suspension->frontSpring = d.frontSpring;
    suspension->frontDamper = d.frontDamper;
    suspension->rearSpring = d.rearSpring;
    suspension->rearDamper = d.rearDamper;
    // Null on a pedal bike, which has no visible spring.
    suspension->spring = spring;

    root.AddComponent<game::MobileController0>()->joystickYSensitivity = d.joystickYSensitivity;
    root.AddComponent<net::NetworkObject>();
    root.AddComponent<net::NetworkTransform>();
    AddBikeCamera(root);
    AddWorkshopCamera(root);
    root.AddComponent<game::OficinaController>()->bikeId = d.id;
}

// The data is captured by value, so the template stays usable after the caller's BikeData is gone.
// Later edits to that BikeData do not reach the template.
Template BikeTemplate(const BikeData& data) {
    return Template{data.name, [data](GameObject& root) { BuildBike(root, data); }};
}

}  // namespace content
