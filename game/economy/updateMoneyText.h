#pragma once
// The money label: shows the stored balance ("Money") every frame.
#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class updateMoneyText : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Text> moneyText;

    void Update() override;
};

}  // namespace game
