#include "content/rider/Tricks.h"

#include "content/rider/RiderFactory.h"
#include "engine/rig/TwoBoneIKConstraint.h"
#include "game/rider/HandController.h"
#include "game/rider/Trick.h"
#include "game/rider/TricksController.h"

using namespace engine;

namespace content {
namespace {

// Thresholds per style (degrees of pitch). Pedal bikes lift less, so their tricks start sooner.
struct TrickTuning {
    float oneHandStart;  // AfterValue
    float handleTurn;    // degrees of handlebar at full progress, one hand off
    float footDragStart, footDragEnd;
    float legsOutStart, legsOutEnd;
};

TrickTuning TuningFor(const std::string& style) {
    if (style == "pedal") return {12, -12, 5, 20, 10, 30};
    if (style == "sport") return {18, -20, 8, 30, 15, 45};
    return {15, -18, 6, 25, 12, 40};  // street, trail, police
}

Transform* PoseTarget(Transform* trick, const char* name, Vector3 bikeLocal) {
    GameObject* go = GameObject::Create(name, trick);
    go->transform()->SetLocalPositionAndRotation(bikeLocal, Quaternion::identity());
    return go->transform();
}

}  // namespace

void AddTricks(GameObject& bike, const BikeData& data) {
    using namespace riderparts;
    Transform* bikeT = bike.transform();
    Transform* rider = bikeT->Find(kRider);
    Transform* rig = rider ? rider->Find(kRig) : nullptr;
    Transform* handR = bikeT->FindDeep(kRightHandTarget);
    Transform* pegL = bikeT->FindDeep(kLeftFootPeg);
    Transform* pegR = bikeT->FindDeep(kRightFootPeg);
    Transform* handBone = rider ? rider->FindDeep("mixamorig:RightHand") : nullptr;
    auto ik = [&](const char* name) -> TwoBoneIKConstraint* {
        Transform* t = rig ? rig->Find(name) : nullptr;
        return t ? t->gameObject()->GetComponent<TwoBoneIKConstraint>() : nullptr;
    };
    TwoBoneIKConstraint* handIK = ik(kRightHandIK);
    TwoBoneIKConstraint* footLIK = ik(kLeftFootIK);
    TwoBoneIKConstraint* footRIK = ik(kRightFootIK);
    auto* hand = handBone ? handBone->gameObject()->GetComponent<game::HandController>() : nullptr;
    if (!rider || !handR || !pegL || !pegR || !handIK || !footLIK || !footRIK || !hand) {
        Debug::LogError(Str("AddTricks: bike \"", bike.name, "\" has no complete rider; no tricks"));
        return;
    }
    const TrickTuning tune = TuningFor(data.style);
    const float rearZ =
        -0.5f * data.wheelbase;  // m, the rear wheel's contact (the origin is between the wheels)
    auto local = [&](Transform* t) { return bikeT->InverseTransformPoint(t->position()); };

    auto* tc = GameObject::Create(trickparts::kTricks, bikeT)->AddComponent<game::TricksController>();
    auto newTrick = [&](const char* name) {
        auto* t = GameObject::Create(name, bikeT)->AddComponent<game::Trick>();
        tc->tricks.push_back(t);
        return t;
    };

    // 0: the right hand off the grip, open and raised out to the side; the left hand holds the
    // handlebar turned. Fades in over 1/3 s once the pitch passes its start.
    {
        game::Trick* t = newTrick(trickparts::kOneHand);
        t->mode = game::Trick::Mode::AfterValue;
        t->start = tune.oneHandStart;
        t->willDisableHandles = true;
        t->handleRotationWhenDisabled = tune.handleTurn;
        Transform* to =
            PoseTarget(t->transform(), "RightHandPose", local(handR) + Vector3(0.35f, 0.3f, -0.3f));
        t->limbs.push_back({handR, to, rider, {}, {}, {}, hand, handIK, {}, false});
    }
    // 1: the left foot off its peg, dragging on the road beside the rear wheel; follows the pitch.
    {
        game::Trick* t = newTrick(trickparts::kFootDrag);
        t->mode = game::Trick::Mode::WheelieAngle;
        t->start = tune.footDragStart;
        t->end = tune.footDragEnd;
        Transform* to = PoseTarget(t->transform(), "LeftFootPose", {-0.38f, 0.03f, rearZ + 0.1f});
        t->limbs.push_back({pegL, to, bikeT, {}, {}, {}, {}, footLIK, {}, true});
    }
    // 2: both feet off the pegs, spread out and back; follows the pitch.
    {
        game::Trick* t = newTrick(trickparts::kLegsOut);
        t->mode = game::Trick::Mode::WheelieAngle;
        t->start = tune.legsOutStart;
        t->end = tune.legsOutEnd;
        Vector3 l = local(pegL), r = local(pegR);
        Transform* toL = PoseTarget(t->transform(), "LeftFootPose", l + Vector3(-0.35f, 0.15f, -0.2f));
        Transform* toR = PoseTarget(t->transform(), "RightFootPose", r + Vector3(0.35f, 0.15f, -0.2f));
        t->limbs.push_back({pegL, toL, bikeT, {}, {}, {}, {}, footLIK, {}, false});
        t->limbs.push_back({pegR, toR, bikeT, {}, {}, {}, {}, footRIK, {}, false});
    }
}

}  // namespace content
