#pragma once
// The bike controller: turns the rider's input axes into forces, torques and orientation on the
// rigid-body motorcycle (one body with a box collider, front and rear wheels on configurable
// joints), and publishes the riding values other players animate from. Only the owner simulates.
#include "engine/core/Engine.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/BikeControls.h"
#include "game/bike/BikeSettings.h"
#include "net/FixedString.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class MotoController : public net::NetworkBehaviour, public MotoTuning {
public:
    // Raised once on the owner before its first frame (cameras and menus attach to the local bike).
    static engine::Event<MotoController*>& ownerReady();

    // Configuration: the tuning record (the bike data's, see MotoTuning) and the bike's parts.
    MotoTuning& tuning() { return *this; }
    MotoGeometry motoGeometry;
    float axisAngle = 0;                          // tilt factor of a second front wheel's visual
    engine::Ref<engine::GameObject> changeTrick;  // carries the trick selector
    int activeTrickIndex = -1;  // index of the running trick, -1 for none (set by the trick selector)

    // Input, written by whoever drives the bike (the touch controls on the owner).
    BikeControls controls;

    // Replicated, in registration order.
    net::NetworkVariable<float> customLeanAxis{this, "customLeanAxis", 0.0f};
    net::NetworkVariable<float> rawCustomAccelerationAxis{this, "rawCustomAccelerationAxis", 0.0f};
    net::NetworkVariable<float> pickUpSpeed{this, "pickUpSpeed", 0.0f};
    net::NetworkVariable<float> deltaAngularVelocity{this, "deltaAngularVelocity", 0.0f};  // rad/s
    net::NetworkVariable<net::FixedString32> playerName{this, "playerName", {}};
    net::NetworkVariable<net::FixedString512> message{this, "message", {}};

    // Live state.
    engine::Ref<engine::Rigidbody> rb, fWheelRb, rWheelRb, secondaryFWheelRb;
    bool isReversing = false;
    bool isAirborne = false;
    bool stuntMode = false;
    float turnLeanAmount = 0;  // degrees
    bool isOnWheelie = false;
    bool isOnNoseWheelie = false;
    bool frontProbeGrounded = true;  // the wheelie probe's front ray found the ground (last frame)
    float wheeliePower = 0;
    float noseWheeliePower = 0;
    bool disableHandles = false;
    // Raised at the end of the owner's Update with the frame's time step (s), once the bike's
    // wheelie state is fresh: the rider's pose follows the bike from here.
    engine::Event<float> updated;

    float GetSpeed() const;
    float GroundConformity(bool toggle);
    engine::Routine GearChange(float time);
    // Bleeds `share` (0..1) of the body's velocity: the nose-wheelie control stopping a slow bike.
    void SlowDown(float share);

    // Wheelie and nose wheelie.
    void UpdateWheelie();
    void UpdateNoseWheelie();
    void HandleNoseWheelie();
    void Wheelie();
    void BreakWheelie();
    float WheelieAngle() const { return PitchOf(*transform()); }
    // Unsigned angle, 0..180 degrees, between an object's forward and its heading in the ground
    // plane: the pitch magnitude, nose up or down alike; roll does not count.
    static float PitchOf(const engine::Transform& t);
    void AdjustCenterOfMass();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int currGear() const { return currGear_; }

private:
    void OwnerStep(float dt);
    void OtherStep(float dt);
    void WheelieTorques(float speed);
    void ApplyGrip(engine::Rigidbody* wheel, engine::Vector2 friction);
    void Orient(float dt);

    int currGear_ = 0;
    int prevGear_ = 0;
    bool changeGear_ = false;
    float rotationHandle_ = 5;  // degrees
    float groundZ_ = 0;         // degrees
    engine::RaycastHit hit_;
    engine::Quaternion initialHandlesRotation_;
    engine::Ref<engine::ConfigurableJoint> fPhysicsWheelConfigJoint_, secondaryFPhysicsWheelConfigJoint_,
        rPhysicsWheelConfigJoint_;
    bool warnedSetup_ = false;
};

}  // namespace game
