#pragma once
// The distance label of a delivery marker: turns to the main camera, reads the metres from the
// local player's bike to the marker ("12 m") and keeps about the same size on screen at any
// distance.
#include "engine/core/Engine.h"

namespace engine {
class TextMesh;
}

namespace game {

class DeliveryDistance : public engine::MonoBehaviour {
public:
    // Label scale per metre from the camera: the label's size on screen stays the same.
    static constexpr float kScalePerMetre = 0.03f;

    engine::Ref<engine::TextMesh> distanceText;
    float distance = 0;                    // m, from the local player's bike to the label
    float distanceFromCamera = 0;          // m, from the main camera to the label
    engine::Ref<engine::Transform> thisT;  // the label's own transform, found before its first frame

    void Start() override;
    void Update() override;

    // "12 m" for 12.9 m: whole metres, truncated towards zero.
    static std::string DistanceText(float metres);
};

}  // namespace game
