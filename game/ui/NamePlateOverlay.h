#pragma once
// Draws every name plate's text on the canvas it sits on, at the point of the screen where the
// plate is in the world, as seen by the main camera. Plates behind the camera or farther than
// `maxDistance` are not shown. One label per plate, made when the plate appears and removed
// with it.
#include <cstdint>
#include <unordered_map>

#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class NamePlateOverlay : public engine::MonoBehaviour {
public:
    float maxDistance = 120;  // m from the camera
    float fontSize = 24;      // canvas units

    void LateUpdate() override;
    void OnDestroy() override;

private:
    std::unordered_map<int64_t, engine::Ref<engine::ui::Text>> labels_;  // plate label id → text
};

}  // namespace game
