#pragma once
// The chase camera on the main camera: stays `distance` behind and `height` above its target,
// follows the target's heading with a smoothed turn (held while the look-around is being
// driven), looks at a point `lookAtHeight` above the target, and is pulled in front of anything
// between that point and itself. The local player's bike becomes its target when it starts.
#include <cstdint>

#include "engine/core/Engine.h"

namespace game {

class MotoPerfectMouseLook;

class MotoCamera : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Transform> target;  // what the camera chases
    bool stuntCamera = false;               // kept for scene data; not read
    float distance = 20;                    // m behind the target
    float height = 5;                       // m above the target
    float heightDamping = 2;                // 1/s of physics time, rate of the height follow
    float lookAtHeight = 0;                 // m above the target's origin that the camera looks at
    float rotationSnapTime = 0.3f;          // s, smoothing time of the heading follow
    engine::Vector3 lookAtVector;           // m, look-at offset in use
    float usedDistance = 0;                 // m, smoothed chase distance
    float wantedRotationAngle = 0, currentRotationAngle = 0;  // degrees, headings (Euler y)
    float wantedHeight = 0, currentHeight = 0;                // m
    engine::Vector3 wantedPosition;                           // m, computed this frame
    float yVelocity = 0, zVelocity = 0;  // smoothing state of heading (deg/s) and distance (m/s)
    // Share (0..1) of the target's nose-up pitch that the chase keeps: the camera swings down
    // round the look-at point by that share of the pitch and looks up with it, so a wheelie
    // shows against the sky instead of flattening into the view. 0 keeps a level chase.
    float pitchKeep = 0;
    float pitchKeepRate = 5;      // 1/s, how fast the kept pitch follows the target's
    float pitchKeepLowest = -12;  // degrees, lowest the view from the look-at point may swing
    float keptPitch = 0;          // degrees, the pitch kept this frame
    engine::Ref<MotoPerfectMouseLook> perfectMouseLook;

    void Awake() override;
    void Start() override;
    void Update() override {}
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // Moves the chase position for the kept pitch; returns the move (m).
    engine::Vector3 SwingForPitch(engine::Vector3 lookAt, float dt);
    engine::Vector3 pitchShift_;  // m, how far the pitch swing moved the camera last frame
    uint64_t ownerListener_ = 0;
};

}  // namespace game
