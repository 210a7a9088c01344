#pragma once
// A control that opens a web address in the system browser.
#include <string>

#include "engine/core/Engine.h"

namespace game {

class OpenLink : public engine::MonoBehaviour {
public:
    std::string linkToOpen;

    void OpenTheLink();
};

}  // namespace game
