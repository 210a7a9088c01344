#pragma once
// A continuous engine tone whose pitch follows the engine curve, the gear and the road speed, and
// whose volume rises under throttle. Follows the bike it sits on.
#include "engine/audio/AudioSource.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Engine.h"

namespace game {

class MotoController;

class MotoSound : public engine::MonoBehaviour {
public:
    engine::Ref<engine::AudioSource> audioSource;  // the first audio source on this object
    // The bike controller in this object's parents; the first in the scene when it has none.
    engine::Ref<MotoController> motoController;
    // Pitch added by the engine, at gearRatio + 0.1 × gear under throttle and at 1 in the air.
    engine::AnimationCurve engineRPM;
    float prevPitch = 0;   // pitch after the previous throttle frame
    float EngineFlow = 1;  // 1/s, how fast pitch and volume approach their targets

    void Start() override;
    void Update() override;
};

}  // namespace game
