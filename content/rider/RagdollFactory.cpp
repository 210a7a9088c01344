#include "content/rider/RagdollFactory.h"

#include <algorithm>

#include "content/rider/RiderStyle.h"
#include "content/rider/RiderFactory.h"
#include "content/rider/Skeleton.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/rider/MotoRagdollJointImitation.h"
#include "game/rider/RagdollRest.h"

using namespace engine;

namespace content {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool Has(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

struct Limits {
    float lowX, highX, y, z;  // degrees
};

// Angular limits per kind of bone, generous enough for the seated pose to lie well inside them.
Limits LimitsFor(const std::string& n) {
    if (Has(n, "Hand") && !EndsWith(n, "Hand")) return {-20, 90, 10, 10};  // finger joints
    // The upper back's joint stands for two vertebra joints, the head's for the neck's and its own.
    if (EndsWith(n, "Spine2")) return {-45, 45, 30, 30};
    if (EndsWith(n, "Spine") || EndsWith(n, "Spine1")) return {-30, 30, 20, 20};
    if (EndsWith(n, "Head")) return {-60, 60, 60, 35};
    if (EndsWith(n, "Neck")) return {-40, 40, 40, 25};
    if (EndsWith(n, "Shoulder")) return {-15, 15, 15, 20};
    if (EndsWith(n, "ForeArm")) return {-120, 120, 30, 30};
    if (EndsWith(n, "Arm")) return {-100, 100, 80, 80};
    if (EndsWith(n, "Hand")) return {-70, 70, 40, 40};
    if (EndsWith(n, "UpLeg")) return {-100, 70, 45, 45};
    if (EndsWith(n, "Leg")) return {-130, 130, 10, 10};
    if (EndsWith(n, "Foot")) return {-45, 45, 25, 25};
    return {-30, 30, 10, 10};  // toes
}

// m, capsule radius per kind of bone.
float RadiusFor(const std::string& n) {
    if (Has(n, "Hand") && !EndsWith(n, "Hand")) return 0.008f;
    if (EndsWith(n, "Hips")) return 0.12f;
    if (Has(n, "Spine")) return 0.11f;
    if (EndsWith(n, "Neck")) return 0.05f;
    if (EndsWith(n, "Head")) return 0.1f;
    if (EndsWith(n, "Shoulder") || (EndsWith(n, "Arm") && !EndsWith(n, "ForeArm"))) return 0.05f;
    if (EndsWith(n, "ForeArm")) return 0.04f;
    if (EndsWith(n, "Hand")) return 0.035f;
    if (EndsWith(n, "UpLeg")) return 0.07f;
    if (EndsWith(n, "Leg")) return 0.05f;
    if (EndsWith(n, "Foot")) return 0.04f;
    return 0.03f;
}

}  // namespace

bool IsRagdollBodyPart(const std::string& n) {
    // The bones that carry the fall: hips, lower and upper back, head, upper arms, forearms,
    // thighs, shins and feet (fourteen bodies). The middle of the back rides on the lower back,
    // the neck and the shoulders on the upper back, the hands on the forearms, fingers and toes
    // on the hand and the foot.
    if (EndsWith(n, "ToeBase") || EndsWith(n, "Spine1") || EndsWith(n, "Neck") || EndsWith(n, "Shoulder"))
        return false;
    if (Has(n, "Hand")) return false;
    return true;
}

namespace {

// Per bone of the rider's table: whether it is a body part, and its nearest ancestor that is one
// (-1 for none). The table is fixed, so this is worked out once rather than by name for every
// ragdoll made.
struct BodyParts {
    std::vector<bool> part;
    std::vector<int> parent;
};
const BodyParts& PartsOf(const std::vector<BoneDef>& table) {
    static const BodyParts parts = [&table] {
        BodyParts b;
        for (const BoneDef& def : table) b.part.push_back(IsRagdollBodyPart(def.name));
        for (const BoneDef& def : table) {
            int p = def.parent;
            while (p >= 0 && !b.part[static_cast<size_t>(p)]) p = table[static_cast<size_t>(p)].parent;
            b.parent.push_back(p);
        }
        return b;
    }();
    return parts;
}

void AddBodyPart(const std::vector<Transform*>& bones, const std::vector<BoneDef>& table, const BodyParts& parts,
                 size_t index) {
    Transform* bone = bones[index];
    const BoneDef& def = table[index];
    GameObject* go = bone->gameObject();
    go->layer = Physics::IgnoreRaycastLayer;
    // The segment runs to the farthest bone that rides on this part or is the next part down the
    // chain; a last bone repeats its own offset, shortened.
    Vector3 seg;
    for (size_t k = index + 1; k < table.size(); ++k) {
        bool next = table[k].parent == static_cast<int>(index) ||
                    (parts.parent[k] == static_cast<int>(index) && parts.part[k]);
        if (!next) continue;
        Vector3 to = bone->InverseTransformPoint(bones[k]->position());
        if (to.magnitude() > seg.magnitude()) seg = to;
    }
    if (seg.magnitude() < 1e-4f)
        seg = def.offset.normalized() * (EndsWith(def.name, "Head") ? 0.2f : 0.6f * def.offset.magnitude());
    const float r = RadiusFor(def.name);
    const float len = seg.magnitude();  // m
    int axis = 0;
    if (Mathf::Abs(seg.y) > Mathf::Abs(seg[axis])) axis = 1;
    if (Mathf::Abs(seg.z) > Mathf::Abs(seg[axis])) axis = 2;

    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->setRadius(r);
    capsule->setHeight(std::max(len + r, 2.0f * r));
    capsule->setDirection(axis);
    capsule->setCenter(seg * 0.5f);

    auto* body = go->AddComponent<Rigidbody>();
    const float mass = EndsWith(def.name, "Hips") ? 3.0f : 1.0f;  // kg
    body->setMass(mass);
    body->setAngularDrag(0.5f);
    // The jointed parts get 4 solver iterations at set-up; the unjointed hips ask for the same,
    // so the ragdoll's island is solved with its own 4 (not the world's default 6).
    body->setSolverIterations(4);
    // A real inertia for the light links (fingers, toes), so the chains stay together under load.
    const float across = std::max(mass * (3 * r * r + len * len) / 12.0f, 0.01f);  // kg·m²
    const float along = std::max(mass * r * r / 2.0f, 0.01f);
    Vector3 inertia{across, across, across};
    inertia[axis] = along;
    body->setInertiaTensor(inertia);
}

}  // namespace

Template RagdollTemplate(const BikeData& data, float seatHeight) {
    // The root takes the rider's rotation, which leans by the seat's rotation offset: undo that
    // lean so the body parts sit straight above the bike's origin, where the rider's bones are.
    const Vector3 lift =
        Quaternion::Inverse(Quaternion::Euler(RiderSeatFor(data.style).rotationOffset.x, 0, 0)) *
        Vector3(0, seatHeight, 0);
    return Template{
        data.name + " ragdoll", [lift, style = data.style](GameObject& root) {
            auto* imitation = root.AddComponent<game::MotoRagdollJointImitation>();
            root.AddComponent<game::RagdollRest>();
            const auto& table = RiderBones();

            GameObject* body = GameObject::Create(ragdollparts::kBody, root.transform());
            body->transform()->setLocalPosition(lift);
            const BodyParts& parts = PartsOf(table);
            std::vector<Transform*> bones = BuildSkeleton(body->transform());
            for (size_t i = 0; i < bones.size(); ++i)
                if (parts.part[i]) AddBodyPart(bones, table, parts, i);
            DressSkeleton(bones, style);
            for (size_t i = 0; i < bones.size(); ++i) {
                int parent = parts.parent[i];
                if (parent < 0 || !parts.part[i]) continue;  // the hips hang free
                auto* joint = bones[i]->gameObject()->AddComponent<ConfigurableJoint>();
                joint->setConnectedBody(bones[static_cast<size_t>(parent)]->gameObject()->GetComponent<Rigidbody>());
                joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
                joint->angularXMotion = joint->angularYMotion = joint->angularZMotion =
                    ConfigurableJointMotion::Limited;
                Limits l = LimitsFor(table[i].name);
                joint->lowAngularXLimit.limit = l.lowX;
                joint->highAngularXLimit.limit = l.highX;
                joint->angularYLimit.limit = l.y;
                joint->angularZLimit.limit = l.z;
            }

            GameObject* copy = GameObject::Create(ragdollparts::kAnimated, root.transform());
            copy->transform()->setLocalPosition(lift);
            for (Transform* t : BuildSkeleton(copy->transform()))
                t->gameObject()->tag = ragdollparts::kTrackedTag;
            imitation->CharacterCopyAnimations = copy;
        }};
}

}  // namespace content
