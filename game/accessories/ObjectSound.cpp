/*
 * Compares the body's speed with a threshold each frame and acts only when the stopped state
 * changes, so the sound starts once per stop.
 */
#include "game/accessories/ObjectSound.h"

using namespace engine;

namespace game {

void ObjectSound::Update() {
    if (!objectBody) return;
    float s = objectBody->velocity().magnitude();
    if (s <= velocityThreshold && !isObjectStopped) PlayObjectStopSound();
    else if (s > velocityThreshold && isObjectStopped) StopObjectStopSound();
}

void ObjectSound::PlayObjectStopSound() {
    if (isObjectStopped) return;
    // The state flips even without a source, which keeps it in step with the speed.
    isObjectStopped = true;
    if (!objectSoundSource) return;
    objectSoundSource->volume = objectStopSoundVolume;
    objectSoundSource->Play();
}

void ObjectSound::StopObjectStopSound() {
    if (!isObjectStopped) return;
    isObjectStopped = false;
    if (objectSoundSource) objectSoundSource->Stop();
}

}  // namespace game
