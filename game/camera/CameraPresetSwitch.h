#pragma once
// Two screen buttons move a camera between its presets by firing the animation triggers
// "Inicial" and "Retorno" on an animation controller. SetUpPresets gives a controller the two
// moves: a clip per trigger, played when the trigger fires.
#include "engine/core/Engine.h"
#include "engine/rig/Animator.h"

namespace game {

class CameraPresetSwitch : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Animator> animator;

    void Inicial();
    void Retorno();

    struct Preset {
        engine::Vector3 localPosition;  // m
        engine::Quaternion localRotation;
    };
    // Adds the clips "Inicial" (from `back` to `initial`) and "Retorno" (from `initial` to
    // `back`), each `seconds` long, for the animator's own object, and plays the one named by each
    // trigger that fires.
    static void SetUpPresets(engine::Animator& animator, Preset initial, Preset back, float seconds);
};

}  // namespace game
