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
    float minRenderDistance = 100;   // m
    float maxRenderDistance = 1000;  // m; also the distance while none is stored

    void Start() override;
    float GetRenderDistance() const;
    void OnRenderDistanceChanged(float value);
    void SetRenderDistance(float value);
    void ApplyRenderDistance(float value);
};

}  // namespace game
