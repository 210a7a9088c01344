#pragma once
// Holds the chosen control layout number (0 joystick, 1 arrow buttons). The choice is the riding
// layout itself, stored under prefkeys::kJm (1 joystick, 0 arrows) as the touch controls read it.
#include "engine/core/Engine.h"

namespace game {

class ControlLayoutToggle : public engine::MonoBehaviour {
public:
    int idcontros = 0;
    engine::Ref<engine::GameObject> controlsPanel;  // kept for the scene; not read

    void Start() override;
    void joyti();
    void setas();
    void ativaADS() {}  // bound to a menu control that has no effect
};

}  // namespace game
