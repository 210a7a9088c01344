#pragma once
// Holds the chosen control layout number (0 joystick, 1 arrow buttons), stored under "idcontros".
// The riding layout itself follows "jm" (the touch controls).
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
