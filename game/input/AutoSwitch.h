#pragma once
// A list of interface objects kept with the scene; no behaviour.
#include <vector>

#include "engine/core/Engine.h"

namespace game {

class AutoSwitch : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> botoesUI;
};

}  // namespace game
