#pragma once
// The button of an unlock panel: unlocks the garage's current bike and opens a web page.
#include <string>

#include "engine/core/Engine.h"

namespace game {

class Link : public engine::MonoBehaviour {
public:
    std::string LinkToOpen;

    void UnlockMoto();
};

}  // namespace game
