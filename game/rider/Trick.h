#pragma once
// One rider pose shown during a wheelie, on its own child object of the bike; the object is
// active only while the trick is selected. The pose fades in and out by itself with the bike's
// pitch: while it shows, each limb's rig target sits on its pose target (re-parented there), the
// limb's constraints follow the fade, a hand can open, a foot can keep to the road and the trick
// can turn the handlebar itself. Computed on every peer from the replicated bike orientation.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/rig/MultiParentConstraint.h"
#include "engine/rig/TwoBoneIKConstraint.h"
#include "net/NetworkBehaviour.h"

namespace game {

class MotoAnimController;
class MotoController;
class MotoStatus;
class MotoProceduralIKHandler;
class HandController;

class Trick : public net::NetworkBehaviour {
public:
    enum class Mode : int32_t {
        WheelieAngle = 0,  // progress follows the pitch between `start` and `end`
        AfterValue = 1,    // progress rises (or falls) over 1/3 s once the pitch is past (below) `start`
    };

    struct Limb {
        engine::Ref<engine::Transform> limbToMove;       // a target of the rider's rig
        engine::Ref<engine::Transform> moveTo;           // the pose target
        engine::Ref<engine::Transform> parent;           // parent of limbToMove during the trick
        engine::Ref<engine::Transform> firstParent;      // recorded: the normal parent
        engine::Vector3 firstPosition;                   // recorded: normal local position (m)
        engine::Vector3 firstRotation;                   // recorded: normal local Euler angles (degrees)
        engine::Ref<HandController> hand;                // optional: opened during the trick
        engine::Ref<engine::TwoBoneIKConstraint> tIk;    // optional: weight follows the fade
        engine::Ref<engine::MultiParentConstraint> mIk;  // optional: weight follows the fade
        bool willTouchGround = false;                    // the limb keeps to the road surface
    };

    engine::Ref<MotoAnimController> mAnim;
    engine::Ref<MotoProceduralIKHandler> mIK;  // the rider's lean, suspended while posing
    engine::Ref<MotoController> mt;
    engine::Ref<MotoStatus> ms;
    Mode mode = Mode::WheelieAngle;
    std::vector<Limb> limbs;
    float progress = 0;  // 0..1
    float start = 0;     // degrees of pitch where the trick begins
    float end = 0;       // degrees of pitch where it is complete (WheelieAngle)
    bool willDisableHandles = false;
    float handleRotationWhenDisabled = 0;  // degrees at full progress
    bool onTrick = false;
    bool last = false;  // progress was above 0 in the previous frame

    static constexpr float kFadeRate = 3;             // 1/s, AfterValue
    static constexpr float kGroundRayRise = 0.5f;     // m above the pose target
    static constexpr float kGroundRayLength = 0.56f;  // m
    static constexpr float kGroundClearance = 0.05f;  // m above the hit

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

    void StartAnimation();
    void StopAnimation();

private:
    void FindAndRecord();
};

}  // namespace game
