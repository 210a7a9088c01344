/*
 * Each frame moves the source's pitch and volume part of the way towards targets chosen by state:
 * airborne, under throttle or off it. Start finds the source and the bike; while either is absent,
 * Update does nothing.
 */
#include "game/accessories/MotoSound.h"

#include "game/bike/MotoController.h"

using namespace engine;

namespace game {

void MotoSound::Start() {
    audioSource = GetComponent<AudioSource>();
    if (!audioSource) Debug::LogError(Str("MotoSound on '", gameObject()->name, "' has no audio source; add one"));
    // Each bike's tone follows its own bike; a tone that is not part of a bike takes the scene's.
    motoController = GetComponentInParent<MotoController>();
    if (!motoController) motoController = FindObjectOfType<MotoController>();
}

void MotoSound::Update() {
    AudioSource* s = audioSource.get();
    MotoController* m = motoController.get();
    if (!s || !m) return;
    const float a = m->rawCustomAccelerationAxis.value();
    const float g = static_cast<float>(m->engineSettings.currentGear);
    const float r = m->engineSettings.gearRatio;
    const float v = m->rb ? m->rb->velocity().magnitude() : 0.0f;
    const float k = Mathf::Clamp(Time::deltaTime() * EngineFlow, 0.0f, 1.0f);
    if (m->isAirborne) {
        s->pitch = Mathf::Lerp(s->pitch, 1.5f + 0.2f * g + engineRPM.Evaluate(1), k);
        s->volume = Mathf::Lerp(s->volume, 0.5f, k);
    } else if (a > 0) {
        // In gear 2 at gearRatio 0.5 and 10 m/s the curve is read at 0.7, and the target is that
        // value plus 1.5.
        float target = engineRPM.Evaluate(r + 0.1f * g) + 1 + 0.05f * v;
        // Blends from the last throttle frame's pitch, so pitch changes made in the air or off
        // throttle are not carried in.
        s->pitch = Mathf::Lerp(prevPitch, target, k);
        s->volume = Mathf::Lerp(s->volume, 1.0f, k);
        prevPitch = s->pitch;
    } else {
        s->pitch = Mathf::Lerp(s->pitch, 1 + 0.2f * g, k);
        s->volume = Mathf::Lerp(s->volume, 0.5f, k);
    }
}

}  // namespace game
