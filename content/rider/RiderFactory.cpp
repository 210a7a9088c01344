#include "content/rider/RiderFactory.h"

#include <functional>
#include <map>
#include <tuple>

#include "content/BikeFactory.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/rig/TwoBoneIKConstraint.h"

using namespace engine;

namespace content {
namespace {

// Meshes shared by every rider, by kind and size as printed (sizes that print alike share one).
// The printed key is looked up once per exact size; every rider and ragdoll after that finds
// its meshes by the numbers themselves.
using MeshSize = std::tuple<char, float, float, float, float, int>;  // kind, sizes (m), segments
std::shared_ptr<Mesh> Cached(const MeshSize& size, const std::function<std::string()>& key,
                             const std::function<std::shared_ptr<Mesh>()>& make) {
    static std::map<MeshSize, std::shared_ptr<Mesh>> exact;
    static std::map<std::string, std::shared_ptr<Mesh>> printed;
    if (auto it = exact.find(size); it != exact.end()) return it->second;
    std::string k = key();
    auto it = printed.find(k);
    std::shared_ptr<Mesh> mesh = it != printed.end() ? it->second : (printed[k] = make());
    return exact[size] = mesh;
}
std::shared_ptr<Mesh> RBox(Vector3 s, float r, int segments = 3) {
    return Cached({'b', s.x, s.y, s.z, r, segments}, [&] { return Str("rbox", s.x, "x", s.y, "x", s.z, "r", r, "s", segments); },
                  [&] { return Primitives::RoundedBox(s, r, segments); });
}
std::shared_ptr<Mesh> Pill(float r, float h) {
    return Cached({'c', r, h, 0, 0, 0}, [&] { return Str("capsule", r, "x", h); },
                  [&] { return Primitives::Capsule(r, h, 12); });
}
std::shared_ptr<Mesh> Ball(float r) {
    return Cached({'s', r, 0, 0, 0, 0}, [&] { return Str("sphere", r); }, [&] { return Primitives::Sphere(r, 16); });
}
std::shared_ptr<Mesh> Rod(float r, float h) {
    return Cached({'y', r, h, 0, 0, 0}, [&] { return Str("cyl", r, "x", h); },
                  [&] { return Primitives::Cylinder(r, h, 12); });
}

std::shared_ptr<Material> Cloth(const std::string& name, Color c, float gloss) {
    auto m = std::make_shared<Material>(name);
    m->setColor(c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

GameObject* Shape(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                  const std::shared_ptr<Material>& mat, Vector3 pos,
                  Quaternion rot = Quaternion::identity()) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPositionAndRotation(pos, rot);
    go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
    go->AddComponent<MeshRenderer>()->setSharedMaterial(mat);
    return go;
}

// A capsule from a bone to its child bone (offset `to` in the bone's space), so the limb turns
// with the bone.
void Limb(Transform* bone, Vector3 to, float radius, const std::shared_ptr<Material>& mat) {
    float len = to.magnitude();
    Shape(bone, "Segment", Pill(radius, len + radius), mat, to * 0.5f,
          Quaternion::FromToRotation(Vector3::up(), to / len));
}

struct Bones {
    std::map<std::string, Transform*> byName;
    Transform* operator[](const std::string& shortName) const { return byName.at(Bone(shortName)); }
};

Vector3 Offset(Transform* parent, Transform* child) {
    return parent->InverseTransformPoint(child->position());
}

Bones BonesOf(const std::vector<Transform*>& list) {
    Bones b;
    for (Transform* t : list) b.byName[t->gameObject()->name] = t;
    return b;
}

void DressBody(const Bones& b, const RiderStyle& style) {
    auto jacket = Cloth("Jacket", style.jacket, 0.35f);
    auto trousers = Cloth("Trousers", style.trousers, 0.2f);
    auto helmet = Cloth("Helmet", style.helmet, 0.85f);
    auto leather = Cloth("Boots", {0.05f, 0.05f, 0.055f, 1}, 0.4f);
    auto glove = Cloth("Gloves", {0.07f, 0.07f, 0.08f, 1}, 0.3f);
    auto visor = Cloth("Visor", {0.05f, 0.06f, 0.09f, 1}, 0.95f);
    auto skin = Cloth("Skin", {0.78f, 0.6f, 0.48f, 1}, 0.2f);

    // Trunk: pelvis, belly (spine to chest) and chest, each turning with its bone.
    Shape(b["Hips"], "Pelvis", RBox({0.34f, 0.17f, 0.25f}, 0.07f), trousers, {0, 0.0f, -0.01f});
    Shape(b["Spine"], "Belly", RBox({0.31f, 0.27f, 0.2f}, 0.08f), jacket, {0, 0.12f, 0.0f});
    Shape(b["Spine2"], "Chest", RBox({0.39f, 0.24f, 0.24f}, 0.09f), jacket, {0, 0.08f, 0.0f});
    Shape(b["Neck"], "NeckSegment", Pill(0.05f, 0.14f), skin, {0, 0.05f, 0});
    // Head: a round helmet with a dark visor across the face.
    Shape(b["Head"], "Helmet", Ball(0.14f), helmet, {0, 0.09f, 0.01f});
    Shape(b["Head"], "Visor", RBox({0.21f, 0.08f, 0.06f}, 0.025f), visor, {0, 0.1f, 0.11f});
    Shape(b["Head"], "ChinGuard", RBox({0.18f, 0.05f, 0.06f}, 0.02f), helmet, {0, 0.03f, 0.11f});

    for (const std::string s : {"Left", "Right"}) {
        Limb(b[s + "Shoulder"], Offset(b[s + "Shoulder"], b[s + "Arm"]), 0.06f, jacket);
        Limb(b[s + "Arm"], Offset(b[s + "Arm"], b[s + "ForeArm"]), 0.058f, jacket);
        Limb(b[s + "ForeArm"], Offset(b[s + "ForeArm"], b[s + "Hand"]), 0.047f, jacket);
        // Glove: the palm from the wrist to the knuckles, then every finger joint. An open hand
        // sets every object below the hand to the identity rotation, so these shapes run along
        // their joint's z axis unrotated and stay in place when it does.
        Shape(b[s + "Hand"], "Palm", RBox({0.09f, 0.04f, 0.1f}, 0.018f), glove, {0, 0, 0.045f});
        for (const char* f : {"Thumb", "Index", "Middle", "Ring", "Pinky"}) {
            Transform* j1 = b[s + "Hand" + f + "1"];
            Transform* j2 = b[s + "Hand" + f + "2"];
            Transform* j3 = b[s + "Hand" + f + "3"];
            float r = f == std::string("Thumb") ? 0.012f : 0.01f;
            for (auto [joint, length] : {std::pair{j1, j2->localPosition().z},
                                         std::pair{j2, j3->localPosition().z}, std::pair{j3, 0.018f}}) {
                // A finger joint's rounding in one step instead of three strays under a
                // millimetre: seen from further than an arm's length, that is what is drawn.
                GameObject* seg = Shape(joint, "Segment", RBox({2 * r, 2 * r, length + r}, 0.9f * r), glove,
                                        {0, 0, 0.5f * length});
                auto* shape = seg->GetComponent<MeshRenderer>();
                shape->lodMesh = RBox({2 * r, 2 * r, length + r}, 0.9f * r, 1);
                shape->lodDetailSize = 0.001f;
            }
        }
        Limb(b[s + "UpLeg"], Offset(b[s + "UpLeg"], b[s + "Leg"]), 0.078f, trousers);
        Limb(b[s + "Leg"], Offset(b[s + "Leg"], b[s + "Foot"]), 0.062f, trousers);
        // Boot: the shaft round the ankle and the foot forwards to the toes.
        Shape(b[s + "Foot"], "BootShaft", Pill(0.065f, 0.2f), leather, {0, 0.03f, 0});
        Shape(b[s + "Foot"], "Boot", RBox({0.11f, 0.11f, 0.28f}, 0.04f), leather, {0, -0.035f, 0.06f});
    }
}

TwoBoneIKConstraint* TwoBone(Transform* rig, const char* name, Transform* root, Transform* mid,
                             Transform* tip, Transform* target, Transform* hint, float weight) {
    GameObject* go = GameObject::Create(name, rig);
    auto* ik = go->AddComponent<TwoBoneIKConstraint>();
    ik->root = root;
    ik->mid = mid;
    ik->tip = tip;
    ik->target = target;
    ik->hint = hint;
    ik->weight = weight;
    return ik;
}

Transform* Marker(const std::string& name, Transform* parent, Vector3 localPos) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->setLocalPosition(localPos);
    return go->transform();
}

}  // namespace

GameObject* BuildRider(GameObject& bike, const BikeData& data) {
    using namespace riderparts;
    Transform* bikeT = bike.transform();
    Transform* seat = bikeT->Find(bikeparts::kSeat);
    Transform* handles = bikeT->Find(bikeparts::kHandles);
    Transform* gripL = handles ? handles->Find(kGripLeft) : nullptr;
    Transform* gripR = handles ? handles->Find(kGripRight) : nullptr;
    if (!seat || !gripL || !gripR) {
        Debug::LogError(
            Str("BuildRider: bike \"", bike.name, "\" has no seat or no handlebar grips; no rider"));
        return nullptr;
    }
    const RiderStyle& style = RiderStyleFor(data.style);
    const bool pedal = data.style == "pedal";

    // Root: on the seat's top, at the seat position the pose code eases towards, leaning forwards.
    float seatTop = seat->localPosition().y;
    if (auto* mf = seat->GetComponent<MeshFilter>(); mf && mf->sharedMesh())
        seatTop += mf->sharedMesh()->bounds().max().y;
    GameObject* rider = GameObject::Create(kRider, bikeT);
    rider->transform()->SetLocalPositionAndRotation({0, seatTop, -style.seat.MaxMin.y},
                                                    Quaternion::Euler(style.seat.rotationOffset.x, 0, 0));

    GameObject* body = GameObject::Create(kBody, rider->transform());
    std::vector<Transform*> list = BuildSkeleton(body->transform());
    Bones b = BonesOf(list);
    // Keep the eyes on the road: the head turns back up by most of the body's forward lean.
    b["Head"]->setLocalRotation(
        Quaternion::Euler(-0.7f * (style.seat.rotationOffset.x + style.chestTilt), 0, 0));
    DressBody(b, style);

    // IK targets on the bike: the hands on the grips (so steering carries them), the feet on the
    // footpegs (pedal bikes: on the pedals), the idle left foot on the ground.
    Transform* handL = Marker(kLeftHandTarget, gripL, Vector3::zero());
    Transform* handR = Marker(kRightHandTarget, gripR, Vector3::zero());
    // Palms down, fingers forwards and a little outwards and down over the grip.
    handL->setRotation(bikeT->rotation() * Quaternion::Euler(25, -20, 0));
    handR->setRotation(bikeT->rotation() * Quaternion::Euler(25, 20, 0));
    Transform* pegL;
    Transform* pegR;
    Transform* pedalL = pedal ? bikeT->FindDeep("PedalLeft") : nullptr;
    Transform* pedalR = pedal ? bikeT->FindDeep("PedalRight") : nullptr;
    if (pedalL && pedalR) {
        pegL = Marker(kLeftFootPeg, pedalL, Vector3::zero());
        pegR = Marker(kRightFootPeg, pedalR, Vector3::zero());
    } else {
        Vector3 p = style.footpeg;
        pegL = Marker(kLeftFootPeg, bikeT, {-p.x, p.y, p.z});
        pegR = Marker(kRightFootPeg, bikeT, p);
        // The visible peg under the boot's arch, sticking out from the frame.
        auto metal = Cloth("Footpeg", {0.55f, 0.56f, 0.6f, 1}, 0.7f);
        for (Transform* peg : {pegL, pegR})
            Shape(peg, "Peg", Rod(0.015f, 0.1f), metal, {peg == pegL ? 0.02f : -0.02f, -0.095f, 0.06f},
                  Quaternion::Euler(0, 0, 90));
    }
    pegL->setRotation(bikeT->rotation());
    pegR->setRotation(bikeT->rotation());
    Transform* ground = Marker(kLeftFootGround, bikeT, {-0.34f, 0.09f, pegL->localPosition().z});
    ground->setRotation(bikeT->rotation());

    // The rig. The chest target stands above the rider's root, tilted forwards; the pose code
    // swings it about that origin keeping its distance, so that distance is just inside the
    // spine's reach (Spine to Neck).
    Transform* rig = GameObject::Create(kRig, rider->transform())->transform();
    Transform* spine = b["Spine"];
    Transform* spine2 = b["Spine2"];
    Transform* neck = b["Neck"];
    float spineBase = rider->transform()->InverseTransformPoint(spine->position()).magnitude();
    float chain = (spine2->position() - spine->position()).magnitude() +
                  (neck->position() - spine2->position()).magnitude();
    Quaternion chestTilt = Quaternion::Euler(style.chestTilt, 0, 0);
    Transform* chestTarget =
        Marker(kChestTarget, rig, chestTilt * Vector3::up() * (spineBase + 0.97f * chain));
    chestTarget->setLocalRotation(chestTilt);
    // Hints: the back bows outwards, elbows out and back, knees forwards.
    Transform* chestHint = Marker("ChestHint", b["Hips"], {0, 0.3f, -0.5f});
    Transform* elbowL = Marker("LeftElbowHint", spine2, {-0.55f, -0.1f, -0.25f});
    Transform* elbowR = Marker("RightElbowHint", spine2, {0.55f, -0.1f, -0.25f});
    Transform* kneeL = Marker("LeftKneeHint", b["Hips"], {-0.22f, 0.15f, 1.0f});
    Transform* kneeR = Marker("RightKneeHint", b["Hips"], {0.22f, 0.15f, 1.0f});

    // Creation order is evaluation order: the chest first, so the arms reach from where the
    // shoulders end up.
    TwoBone(rig, kChestIK, spine, spine2, neck, chestTarget, chestHint, 1);
    TwoBone(rig, kLeftHandIK, b["LeftArm"], b["LeftForeArm"], b["LeftHand"], handL, elbowL, 1);
    TwoBone(rig, kRightHandIK, b["RightArm"], b["RightForeArm"], b["RightHand"], handR, elbowR, 1);
    auto* footL = TwoBone(rig, kLeftFootIK, b["LeftUpLeg"], b["LeftLeg"], b["LeftFoot"], pegL, kneeL, 1);
    auto* footR = TwoBone(rig, kRightFootIK, b["RightUpLeg"], b["RightLeg"], b["RightFoot"], pegR, kneeR, 1);
    TwoBone(rig, kLeftFootIdleIK, b["LeftUpLeg"], b["LeftLeg"], b["LeftFoot"], ground, kneeL, 0);
    if (pedal) {
        // The pedals spin with the crank; the feet keep their own angle.
        footL->targetRotationWeight = 0;
        footR->targetRotationWeight = 0;
    }
    return rider;
}

void DressSkeleton(const std::vector<Transform*>& bones, const std::string& style) {
    DressBody(BonesOf(bones), RiderStyleFor(style));
}

}  // namespace content
