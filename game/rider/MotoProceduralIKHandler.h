#pragma once
// On the rider's root: leans the upper body with the bike. The chest IK target swings sideways
// and forwards with the steering lean, and the whole rider tilts back and slides along the seat
// on a wheelie. The owner works from its own bike; other peers from the replicated values.
#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class MotoController;
class MotoAnimController;

class MotoProceduralIKHandler : public net::NetworkBehaviour {
public:
    engine::Ref<MotoController> motoController;
    engine::Ref<MotoAnimController> motoAnimController;
    engine::Ref<engine::Transform> chestIKTarget;
    engine::Vector3 chestOffset;       // m, the chest target's local position at start
    float initialChestRotationX = 0;   // degrees, its world angle about x at start

    net::NetworkVariable<float> leanFowardAngle{this, "leanFowardAngle", 0.0f};      // degrees
    net::NetworkVariable<float> leanSidewaysAngle{this, "leanSidewaysAngle", 0.0f};  // degrees
    net::NetworkVariable<bool> isOnWheelie{this, "isOnWheelie", false};
    net::NetworkVariable<engine::Vector3> impactDirectionNV{this, "impactDirectionNV", engine::Vector3::forward()};
    net::NetworkVariable<float> turnAngleXNV{this, "turnAngleXNV", 0.0f};
    net::NetworkVariable<float> stuntModeBodyNV{this, "stuntModeBodyNV", 0.0f};
    net::NetworkVariable<float> wheelieFactorNV{this, "wheelieFactorNV", 0.0f};

    engine::Vector3 impactDirection = engine::Vector3::forward();
    float turnAngleX = 0;     // degrees, the bike's pitch in -180..180
    float stuntModeBody = 0;
    float wheelieFactor = 0;  // m
    engine::Vector2 MaxMin;   // m, seat position: x on a wheelie, y otherwise (local z eases to -x or -y)
    engine::Vector3 rotationOffset;  // degrees; x is the rider's base forward tilt

    // -180..180 from an angle in 0..360.
    static float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The owner's lean targets, eased every frame from the bike's steering and wheelie state.
    void FollowBike(float dt);
    bool lastLeft_ = false;  // the last steering side on a wheelie
    uint64_t bikeListener_ = 0;
};

}  // namespace game
