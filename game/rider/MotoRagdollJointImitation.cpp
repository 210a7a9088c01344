/*
 * Makes a newly created ragdoll take over from the rider sitting on a bike. Start resolves the
 * bike, its rider and the animated copy, then fills confJoints and allAnimTrans and matches the
 * two lists by object name to give the joint followers their targets. CopyInitialPositions comes
 * later, on the followers' call, and passes the pose along a chain: rider to ragdoll, then ragdoll
 * to animated copy. It depends on CharacterCopyPosition, which Start fills in, and does nothing
 * while that is null.
 */
#include "game/rider/MotoRagdollJointImitation.h"

#include <limits>
#include <unordered_map>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/MotoController.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoRagdollJointConfig.h"

using namespace engine;

namespace game {
namespace {

// Parents come before their children, and this order decides which bone wins when a name occurs
// twice.
void CollectDepthFirst(Transform* t, std::vector<Transform*>& out) {
    out.push_back(t);
    for (Transform* c : t->children()) CollectDepthFirst(c, out);
}

// Name → bone over a subtree; with repeated names the last one in hierarchy order wins.
std::unordered_map<std::string, Transform*> ByName(Transform* root) {
    std::unordered_map<std::string, Transform*> map;
    std::vector<Transform*> all;
    if (root) CollectDepthFirst(root, all);
    for (Transform* t : all) map[t->gameObject()->name] = t;
    return map;
}

}  // namespace

// Stopping at the copy's root skips its whole subtree. Its bones carry the same names as the
// ragdoll's, so without this they would be set up and paired as body parts too.
void MotoRagdollJointImitation::CollectOwnBones(Transform* t, std::vector<Transform*>& out) const {
    if (CharacterCopyAnimations && t == CharacterCopyAnimations->transform()) return;
    out.push_back(t);
    for (Transform* c : t->children()) CollectOwnBones(c, out);
}

void MotoRagdollJointImitation::Start() {
    // The crashed bike: the last bike whose owner is ours.
    for (MotoController* m : FindObjectsOfType<MotoController>(true))
        if (m->OwnerClientId() == OwnerClientId) motoController = m;
    if (!motoController) {
        Debug::LogError(Str("Ragdoll '", gameObject()->name, "': no bike owned by client ", OwnerClientId,
                            "; the ragdoll stays where it was created"));
        return;
    }
    auto* anim = motoController->GetComponentInChildren<MotoAnimController>(true);
    if (!anim) {
        Debug::LogError(Str("Ragdoll '", gameObject()->name, "': bike '", motoController->gameObject()->name,
                            "' has no rider"));
        return;
    }
    CharacterCopyPosition = anim->gameObject();

    Transform* rider = CharacterCopyPosition->transform();
    Vector3 p = rider->position();
    // Only the height comes from the bike: a rider at (4, 1.6, 9) on a bike at y 0.5 puts the root
    // at (4, 0.5, 9).
    transform()->SetPositionAndRotation({p.x, motoController->transform()->position().y, p.z},
                                        rider->rotation());

    if (!CharacterCopyAnimations) {
        Debug::LogError(
            Str("Ragdoll '", gameObject()->name, "': no animated copy; the joints are left undriven"));
    } else {
        animRoot = CharacterCopyAnimations->transform()->Find("mixamorig:Hips");
        std::vector<Transform*> sub;
        if (animRoot)
            CollectDepthFirst(animRoot.get(), sub);
        else
            Debug::LogError(
                Str("Ragdoll '", gameObject()->name, "': the animated copy has no mixamorig:Hips"));
        // Only tagged bones can become drive targets; a joint whose namesake lacks limbTag ends up
        // with no target.
        for (Transform* t : sub)
            if (t->gameObject()->CompareTag(limbTag)) allAnimTrans.push_back(t);
    }

    Vector3 launch;
    if (motoController->rb) launch = motoController->rb->velocity() * launchVelocityMultiplier;
    std::vector<Transform*> own;
    CollectOwnBones(transform(), own);
    for (Transform* t : own) {
        auto* joint = t->gameObject()->GetComponent<ConfigurableJoint>();
        auto* body = t->gameObject()->GetComponent<Rigidbody>();
        if (!joint) {
            // The unjointed root of the body (the hips) is thrown with the rest of it.
            if (body) body->setVelocity(launch);
            continue;
        }
        confJoints.push_back(joint);
        joint->projectionMode = JointProjectionMode::PositionAndRotation;
        joint->projectionDistance = 5;  // m
        joint->projectionAngle = 5;     // degrees
        joint->enablePreprocessing = false;
        if (!body) continue;  // the joint reports its missing body itself
        body->setSolverIterations(4);
        body->setMass(static_cast<float>(bodyPartMass));
        body->setVelocity(launch);
        // Lifts the cap on spin, so a limb can turn as fast as the crash and its drive demand.
        body->setMaxAngularVelocity(std::numeric_limits<float>::infinity());
    }

    for (const auto& j : confJoints) {
        ConfigurableJoint* joint = j.get();
        if (!joint) continue;
        auto* follower = joint->gameObject()->AddComponent<MotoRagdollJointConfig>();
        // This is the body the joint hangs from, not the joint's own, so it also reaches the
        // unjointed hips. A part that no joint connects to keeps the mode it had.
        if (Rigidbody* connected = joint->connectedBody())
            connected->setCollisionDetectionMode(CollisionDetectionMode::Continuous);
        // There is no early exit, so with repeated names the last bone wins, as in ByName. Without
        // a match the follower keeps its zero spring and damping and a null target.
        for (const auto& a : allAnimTrans) {
            if (!a || a->gameObject()->name != joint->gameObject()->name) continue;
            follower->torqueForce = Stiffness;
            follower->angularDamping = jointAngularDamping;
            follower->target = a;
        }
    }
    IgnoreCollisions();
}

void MotoRagdollJointImitation::IgnoreCollisions() {
    // Body parts start overlapping each other (seated pose) and the bike; neither pair may push.
    std::vector<Collider*> own;
    for (Collider* c : GetComponentsInChildren<Collider>(true))
        if (!CharacterCopyAnimations || !c->transform()->IsChildOf(CharacterCopyAnimations->transform()))
            own.push_back(c);
    // Starting k at i + 1 visits each pair once and never pairs a collider with itself: 12
    // colliders make 66 calls.
    for (size_t i = 0; i < own.size(); ++i)
        for (size_t k = i + 1; k < own.size(); ++k) Physics::IgnoreCollision(own[i], own[k]);
    if (!motoController) return;
    for (Collider* b : motoController->gameObject()->GetComponentsInChildren<Collider>(true))
        for (Collider* c : own) Physics::IgnoreCollision(c, b);
}

void MotoRagdollJointImitation::CopyInitialPositions() {
    if (!CharacterCopyPosition) return;
    // Every follower calls this on the same frame: the bones are paired by name once a frame (for
    // the rider and the animated copy it is copying from then) and the pairs reused.
    GameObject* copy = CharacterCopyAnimations.get();
    // The pairs hold raw pointers, so they may be used only while the frame, rider, copy and
    // hierarchy all match. A new field that affects the pairing must join this test.
    if (!(pairsFrame_ == Time::frameCount() && pairsRider_ == CharacterCopyPosition.get() && pairsCopy_ == copy &&
          pairsHierarchy_ == Transform::hierarchyVersion())) {
        fromRider_.clear();
        toCopy_.clear();
        std::vector<Transform*> own;
        CollectOwnBones(transform(), own);
        auto rider = ByName(CharacterCopyPosition->transform());
        for (Transform* t : own) {
            GameObject* go = t->gameObject();
            // The hips have no joint but carry the body's overall tilt, so they are let in by
            // name.
            if (!go->GetComponent<ConfigurableJoint>() && go->name != "mixamorig:Hips") continue;
            if (auto it = rider.find(go->name); it != rider.end()) fromRider_.emplace_back(t, it->second);
        }
        if (copy) {
            auto bones = ByName(copy->transform());
            for (Transform* t : own) {
                GameObject* go = t->gameObject();
                // Here the hips are left out: the copy's own hips keep their rotation and only
                // jointed bones are written.
                if (!go->GetComponent<ConfigurableJoint>()) continue;
                if (auto it = bones.find(go->name); it != bones.end()) toCopy_.emplace_back(t, it->second);
            }
        }
        pairsFrame_ = Time::frameCount();
        pairsRider_ = CharacterCopyPosition.get();
        pairsCopy_ = copy;
        pairsHierarchy_ = Transform::hierarchyVersion();
    }
    // Only local rotations are copied, so the ragdoll keeps its own bone positions and lengths.
    for (auto [ragdollBone, riderBone] : fromRider_) ragdollBone->setLocalRotation(riderBone->localRotation());
    poseCopied_ = true;
    // Must follow the loop over fromRider_, because it reads the rotations that loop has just
    // written. In the other order the copy would get the ragdoll's pose from before the crash pose
    // arrived.
    for (auto [ragdollBone, copyBone] : toCopy_) copyBone->setLocalRotation(ragdollBone->localRotation());
}

}  // namespace game
