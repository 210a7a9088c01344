#pragma once
// The menu's name entry: shows the stored "playername" and stores a name of 2 to 32 UTF-16 code
// units; anything else shows the warning and stores nothing.
#include <string_view>

#include "engine/core/Engine.h"

namespace engine::ui {
class InputField;
}

namespace game {

class NameSelect : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::InputField> name;
    engine::Ref<engine::GameObject> warning;

    void Start() override;
    void SaveName();
    static bool Acceptable(std::string_view name);
};

}  // namespace game
