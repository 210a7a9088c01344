#pragma once
// The menu's line with the rider's best wheelie time (hidden before the first wheelie).
#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class BestWheelieLabel : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Text> label;

    void Update() override;
};

}  // namespace game
