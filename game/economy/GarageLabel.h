#pragma once
// The garage's caption: the current bike's name, and whether it is the chosen one ("IdBike") or
// still locked.
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class SelectMoto;

class GarageLabel : public engine::MonoBehaviour {
public:
    engine::Ref<SelectMoto> garage;
    std::vector<std::string> names;       // bike names, garage order
    engine::Ref<engine::ui::Text> title;  // the bike's name
    engine::Ref<engine::ui::Text> state;  // "Selecionada", "Bloqueada" or empty

    void Update() override;
};

}  // namespace game
