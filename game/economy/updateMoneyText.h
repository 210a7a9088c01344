#pragma once
// The money label: shows the stored balance ("Money") every frame.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class updateMoneyText : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Text> moneyText;

    void Update() override;

private:
    // The balance last formatted and its label (formatting a double every frame shows in the frame).
    uint32_t shownBits_ = 0;
    bool shown_ = false;
    std::string label_;
};

}  // namespace game
