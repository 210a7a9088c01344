#pragma once
// Play-screen component behind the respawn control: puts the local player's thrown-off rider back.
#include "engine/core/Engine.h"

namespace game {

class MotoAnimController;

class Respawn : public engine::MonoBehaviour {
public:
    engine::Ref<MotoAnimController> mac;

    void Update() override;
    void RespawnPlayer();
};

}  // namespace game
