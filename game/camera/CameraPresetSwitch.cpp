/*
 * Fires the two camera triggers and builds the clips that answer them, linked only by the shared
 * names "Inicial" and "Retorno".
 */
#include "game/camera/CameraPresetSwitch.h"

using namespace engine;

namespace game {

void CameraPresetSwitch::Inicial() {
    if (animator) animator->SetTrigger("Inicial");
}

void CameraPresetSwitch::Retorno() {
    if (animator) animator->SetTrigger("Retorno");
}

void CameraPresetSwitch::SetUpPresets(Animator& animator, Preset initial, Preset back, float seconds) {
    const std::string& bone = animator.gameObject()->name;
    auto move = [&](const char* name, Preset from, Preset to) {
        PoseClip clip;
        clip.name = name;
        // The clip starts from the `from` preset, not from the camera's current pose.
        clip.AddKey(bone, BoneKey{0, from.localRotation, true, from.localPosition});
        clip.AddKey(bone, BoneKey{Mathf::Max(seconds, 0.0f), to.localRotation, true, to.localPosition});
        animator.AddClip(std::move(clip));
    };
    move("Inicial", back, initial);
    move("Retorno", initial, back);
    Ref<Animator> self = &animator;
    // Each call adds another listener, so set up an animator once.
    animator.triggered.AddListener([self](const std::string& trigger) {
        if (self && (trigger == "Inicial" || trigger == "Retorno")) self->Play(trigger);
    });
}

}  // namespace game
