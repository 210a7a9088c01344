#pragma once
// Shows the respawn button exactly while the local player's rider is thrown off.
#include "engine/core/Engine.h"

namespace game {

class MotoStatus;

class CanvasSwitch : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> respawnBtn;
    engine::Ref<MotoStatus> mt;  // the local player's bike status, found at run time

    void Update() override;
};

}  // namespace game
