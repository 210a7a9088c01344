#pragma once
// The render-distance slider: sets how far the main camera draws and remembers it under
// "RenderDistance".
#include "engine/core/Engine.h"

namespace engine::ui {
class Slider;
}

namespace game {

class PlayerSettings : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Slider> renderDistanceSlider;
    static constexpr float kDefaultMaxRenderDistance = 1000;  // m
    float minRenderDistance = 100;                          // m
    float maxRenderDistance = kDefaultMaxRenderDistance;    // m; also the distance while none is stored

    // The stored distance for a camera made before any slider exists, with the default limits.
    static float StoredRenderDistance();

    void Start() override;
    float GetRenderDistance() const;
    void OnRenderDistanceChanged(float value);
    void SetRenderDistance(float value);
    void ApplyRenderDistance(float value);
};

}  // namespace game
