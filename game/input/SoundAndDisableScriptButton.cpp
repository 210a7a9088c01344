/*
 * Compares the held flag with the source's playing state each frame, so a press starts the clip
 * and a release cuts it short.
 */
#include "game/input/SoundAndDisableScriptButton.h"

namespace game {

void SoundAndDisableScriptButton::Update() {
    if (!audioSource) return;
    if (isPressed && !audioSource->isPlaying()) {
        audioSource->clip = audioClip;
        audioSource->Play();
    } else if (!isPressed && audioSource->isPlaying()) {
        audioSource->Stop();
    }
}

}  // namespace game
