#pragma once
// Loads a scene by name and leaves "Mode" = 2 (ride alone) for it.
#include <string>

#include "engine/core/Engine.h"

namespace game {

class TrocaDeCenaNew : public engine::MonoBehaviour {
public:
    void TrocarDeCena(const std::string& sceneName);
};

}  // namespace game
