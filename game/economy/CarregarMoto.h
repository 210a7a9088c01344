#pragma once
// Shows the chosen bike's display object ("IdBike") outside the garage, and returns to the menu.
#include <vector>

#include "engine/core/Engine.h"

namespace game {

class CarregarMoto : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> bike;  // one display object per bike, garage order
    int selectedBikeIndex = 0;

    static constexpr int kMenuScene = 1;

    void Start() override;
    void SelectCharacter(int index);
    void MENU();
};

}  // namespace game
