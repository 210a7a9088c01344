/*
 * Turns trigger contacts with "Ground" objects into one start and one stop of a sound and a
 * particle effect, with isTouchingGround as the latch between the two handlers.
 */
#include "game/accessories/ColliderSound.h"

#include "engine/physics/Collider.h"

using namespace engine;

namespace game {

void ColliderSound::Start() {
    audioSource = GetComponent<AudioSource>();
    if (!audioSource) {
        Debug::LogError(Str("ColliderSound on '", gameObject()->name, "' has no audio source; add one"));
        return;
    }
    audioSource->clip = groundSound;
    audioSource->playOnAwake = false;
}

void ColliderSound::OnTriggerEnter(Collider& other) {
    // A second ground collider entered while the flag is set does not restart the sound.
    if (!other.CompareTag("Ground") || isTouchingGround) return;
    if (audioSource) audioSource->Play();
    if (particleSystem) particleSystem->Play();
    isTouchingGround = true;
}

void ColliderSound::OnTriggerExit(Collider& other) {
    if (!other.CompareTag("Ground") || !isTouchingGround) return;
    if (audioSource) audioSource->Stop();
    if (particleSystem) particleSystem->Stop();
    isTouchingGround = false;
}

}  // namespace game
