#pragma once
// Orbits a free-look rig with a touch-drag area: the finger's movement turns the rig around its
// target and moves it between its low and high orbits.
#include "engine/core/Engine.h"
#include "engine/ui/FreeLookCamera.h"

namespace game {

class TouchField;

class Cinetouch : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::FreeLookCamera> cineCam;
    engine::Ref<TouchField> touchField;
    float SenstivityX = 2;
    float SenstivityY = 2;

    void Update() override;
};

}  // namespace game
