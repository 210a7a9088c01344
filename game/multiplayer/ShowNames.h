#pragma once
// Keeps every other player's name plate 2.5 m above that bike and, once the local bike exists,
// turned so that it faces away from the bike camera (its forward axis along the line from the
// camera to the plate, world up as up).
#include "engine/core/Engine.h"

namespace game {

class ShowNames : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Transform> bikeCamera;  // the scene's bike camera; the main camera when unset
    static constexpr float kHeight = 2.5f;      // m above the bike's origin

    void Update() override;
};

}  // namespace game
