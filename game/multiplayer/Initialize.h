#pragma once
// Initialises the hosted services and signs the player in anonymously when its scene starts, so
// the lobby browser and the join procedure find the player signed in. A failure is logged as
// an error and the app goes on (the lobby browser then shows that it is offline).
#include "engine/core/Engine.h"

namespace game {

class Initialize : public engine::MonoBehaviour {
public:
    void Start() override;

private:
    engine::Routine Run();
};

}  // namespace game
