#pragma once
// The rider's phone: opens and closes the betting app's panel.
#include "engine/core/Engine.h"

namespace game {

class phoneController : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> app;  // the betting app's panel

    void openHorseApp();
    void closeHorseApp();
};

}  // namespace game
