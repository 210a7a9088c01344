#pragma once
// Tuning records of the bike controller: drive and gears, air control, wheelie torques, the
// bike's moving parts and tyre grip. Plain data, filled from the bike's data file when the bike
// is built; only EngineSettings::currentGear and gearRatio change while riding.
#include <memory>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicMaterial.h"
#include "game/bike/Range.h"

namespace game {

struct EngineSettings {
    int numOfGears = 0;      // gears, and the width of each gear in m/s of speed; at least 1
    float torque = 0;        // N·m on the rear wheel per unit of throttle input
    engine::AnimationCurve accelerationCurve;  // N of push: at gearRatio when driving, at the input when braking
    float topSpeed = 0;      // m/s, copied into the controller before the first frame; never enforced
    float reversingSpeed = 0;  // m/s, speed below which the reverse push acts
    int currentGear = 0;     // live: engaged gear, 0 during a gear change
    float gearRatio = 0;     // live: 0..1 progress within the current gear
};

struct AirTimeSettings {
    bool freestyle = false;               // air control and smoothed orientation
    float airTimeRotationSensitivity = 0; // scale of the throttle's pitch impulse in stunt mode
    float heightThreshold = 0;            // m above which stunt mode engages (0.5..10)
    float groundSnapSensitivity = 0;      // 1/s, rate of the orientation smoothing
};

class NoseWheelieConfig {
public:
    float WheelieBrakeForce = 5;          // N·m against the rear wheel's roll on a wheelie; scale of the drop torque
    float WheelieMultiplier = 5;          // wheelie power per unit of throttle
    float WheelieDrag = 15;               // angular drag while the wheelie is pulled
    float wheelieAngularMultiplier = 90;  // yaw acceleration (rad/s²) per unit of steering on a wheelie

    float NoseWheelieBrakeForce() const { return noseWheelieBrakeForce; }
    float NoseWheelieMultiplier() const { return noseWheelieMultiplier; }
    float NoseWheelieDrag() const { return noseWheelieDrag; }
    float NoseWheelieAngularMultiplier() const { return noseWheelieAngularMultiplier; }
    float MinSpeedToNoseWheelie() const { return minSpeedToNoseWheelie; }
    // Scene data may override the private defaults.
    void SetSceneValues(float brakeForce, float multiplier, float drag, float minSpeed) {
        noseWheelieBrakeForce = brakeForce;
        noseWheelieMultiplier = multiplier;
        noseWheelieDrag = drag;
        minSpeedToNoseWheelie = minSpeed;
    }

private:
    friend class MotoController;
    float noseWheelieBrakeForce = 50;        // N·m scale of the restoring torque after a nose wheelie
    float noseWheelieMultiplier = 5;         // nose-wheelie power
    float noseWheelieDrag = 15;              // angular drag while the nose-wheelie torque acts
    float noseWheelieAngularMultiplier = 90; // kept for the data; nothing reads it
    float minSpeedToNoseWheelie = 10;        // m/s
};

struct MotoGeometry {
    engine::Ref<engine::GameObject> handles;         // steering assembly (handlebar and fork)
    engine::Ref<engine::GameObject> fVisualWheel;    // visible front wheel; its first child is the rim
    engine::Ref<engine::GameObject> rVisualWheel;    // visible rear wheel
    engine::Ref<engine::GameObject> fPhysicsWheel;   // rigid body, configurable joint, sphere collider
    engine::Ref<engine::GameObject> rPhysicsWheel;   // rigid body, configurable joint, sphere collider
    engine::Ref<engine::GameObject> Pedals;          // optional crank of pedal bikes
    float pedalSpeed = 0.14f;                        // crank turn rate as a fraction of the rear wheel's
    engine::Ref<engine::GameObject> secondaryFVisualWheel;   // optional
    engine::Ref<engine::GameObject> secondaryFPhysicsWheel;  // optional
    bool hasSecondary() const { return secondaryFVisualWheel && secondaryFPhysicsWheel; }
};

struct WheelFrictionSettings {
    std::shared_ptr<engine::PhysicMaterial> fPhysicMaterial;
    std::shared_ptr<engine::PhysicMaterial> rPhysicMaterial;
    engine::Vector2 fFriction;  // x static, y dynamic friction of the front tyre
    engine::Vector2 rFriction;  // same for the rear

    // Share of a grounded wheel's sideways velocity kept each step: clamp(1 / (x + y), 0, 1).
    static float GripFactor(engine::Vector2 friction) {
        return engine::Mathf::Clamp(1.0f / (friction.x + friction.y), 0.0f, 1.0f);
    }
};

// Everything a bike's data sets on its controller, as one record: the controller is a
// MotoTuning, and the bike's builder copies the data's record into it whole.
struct MotoTuning {
    EngineSettings engineSettings;
    AirTimeSettings airTimeSettings;
    NoseWheelieConfig noseWheelieConfig;
    WheelFrictionSettings
        wheelFrictionSettings;          // the tyre materials are the builder's, the friction the data's
    engine::AnimationCurve steerAngle;  // degrees of steering per unit of input, by speed (m/s)
    engine::Vector2 steerControls;      // x steering sensitivity, y return rate (1/s)
    engine::Vector3 RotationAxis = engine::Vector3::up();  // steering axis in the handlebar's local space
    engine::AnimationCurve leanCurve;                      // lean in degrees by lean input
    engine::Vector3 centerOfMassOffset;                    // m, base centre of mass in the body's local space
    bool groundConformity = false;
    float rotationHandleMax = 35;  // degrees, slow handlebar turn on a wheelie
    float sensiRotHandle = 30;     // degrees per second of that turn
    // Wheelie tuning.
    float joystickNoseWheelieSensitivity = 0.2f;  // dead zone of the lean axis for the yaw lock
    engine::Vector3 CenterOfMassOffset;           // m, extra shift while the bike is raised
    Range angleToAdjustCenter;                    // degrees of pitch where the extra shift applies
};

}  // namespace game
