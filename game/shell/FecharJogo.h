#pragma once
// The back key (Escape) quits the game; also bound to a quit control.
#include "engine/core/Engine.h"

namespace game {

class FecharJogo : public engine::MonoBehaviour {
public:
    void Update() override;
    void SairDoJogo();
};

}  // namespace game
