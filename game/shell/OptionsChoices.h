#pragma once
// Marks the active choice of each group of the options panel every frame: the graphics quality
// in use, whether the sun casts shadows, and the control layout (the local bike's, else the
// stored one).
#include "engine/core/Engine.h"

namespace engine {
class Light;
}
namespace engine::ui {
class Button;
}

namespace game {

class OptionsChoices : public engine::MonoBehaviour {
public:
    // By quality level: 0 high, 1 medium, 2 low.
    engine::Ref<engine::ui::Button> quality[3];
    engine::Ref<engine::ui::Button> shadowsOn, shadowsOff;
    engine::Ref<engine::ui::Button> joystick, arrows;  // absent in panels without the layout row
    engine::Ref<engine::Light> light;                  // the sun whose shadows are switched

    void Update() override;
};

}  // namespace game
