#pragma once
// A ground-contact effect: while this object's trigger collider touches something tagged
// "Ground", a scraping sound plays and sparks fly.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class ColliderSound : public engine::MonoBehaviour {
public:
    engine::AudioClipPtr groundSound;                     // scene
    engine::Ref<engine::ParticleSystem> particleSystem;   // scene
    engine::Ref<engine::AudioSource> audioSource;         // the source on this object, found at start
    bool isTouchingGround = false;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
