#pragma once
// A sound that plays while a rigid body is (nearly) at rest: a loose object settling in the street.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class ObjectSound : public engine::MonoBehaviour {
public:
    engine::Ref<engine::AudioSource> objectSoundSource;  // scene
    engine::Ref<engine::Rigidbody> objectBody;           // scene
    float velocityThreshold = 0.1f;     // m/s; at or below it the body counts as stopped
    float objectStopSoundVolume = 0.5f;  // 0..1
    bool isObjectStopped = false;

    void PlayObjectStopSound();
    void StopObjectStopSound();
    void Update() override;
};

}  // namespace game
