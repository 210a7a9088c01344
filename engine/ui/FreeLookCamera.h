#pragma once
// An orbiting camera rig: three orbits (top, middle, bottom) around the follow target, each with
// a height above it and a radius. The vertical axis (0 bottom, 0.5 middle, 1 top) blends between
// them; the horizontal axis is the angle around the target. The enabled rig with the highest
// priority is live, and the CameraBrain on a camera object moves that camera to it.
#include <cstdint>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Transform.h"

namespace engine::ui {

class FreeLookCamera final : public MonoBehaviour {
public:
    struct Orbit {
        float height;  // m above the follow target
        float radius;  // m from it, horizontally
    };
    struct Axis {
        float Value = 0;            // degrees for the horizontal axis; 0..1 for the vertical one
        float maxSpeed = 0;         // change per second at full input (degrees/s or 1/s)
        std::string inputAxisName;  // an Input axis read every frame; empty reads none
        float inputAxisValue = 0;   // input of this frame, −1..1, when no axis name is set
        bool invert = false;
    };
    // How the horizontal angle is measured: around world north, or from behind the target.
    enum class BindingMode { WorldSpace, LockToTargetWithWorldUp };

    Orbit orbits[3] = {{4.5f, 1.75f}, {2.5f, 3.0f}, {0.4f, 1.3f}};  // top, middle, bottom
    Axis xAxis{0, 300, "", 0, false};
    Axis yAxis{0.5f, 2, "", 0, false};
    BindingMode bindingMode = BindingMode::WorldSpace;
    Ref<Transform> follow;
    Ref<Transform> lookAt;  // the follow target when not set
    int priority = 10;

    // The pose the rig computes for its camera, updated every frame after LateUpdate.
    Vector3 statePosition() const { return position_; }
    Quaternion stateRotation() const { return rotation_; }
    // Height and radius at vertical axis value y.
    Orbit OrbitAt(float y) const;

    // Reads the axes' input and recomputes the pose.
    void UpdateRig(float deltaTime);
    // Order of enabling, so that among equal priorities the latest enabled is live.
    uint64_t activationStamp() const { return stamp_; }

    // The enabled rig of the current engine with the highest priority, or nullptr.
    static FreeLookCamera* Live();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Vector3 position_;
    Quaternion rotation_;
    uint64_t stamp_ = 0;
};

}  // namespace engine::ui
