#pragma once
// Loads the play scene by its name.
#include "engine/core/Engine.h"

namespace game {

class TrocarCena : public engine::MonoBehaviour {
public:
    static constexpr const char* kPlaySceneName = "CenaPlay";
    void SwitchScene();
};

}  // namespace game
