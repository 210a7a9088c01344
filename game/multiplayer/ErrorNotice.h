#pragma once
// Shows the last connection failure stored under "error" when the menu opens, until the player
// closes the notice (which clears it).
#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class ErrorNotice : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> panel;  // the notice
    engine::Ref<engine::ui::Text> text;     // its message

    void Start() override;
    void Close();
};

}  // namespace game
