/*
 * Searches each frame until it finds the rider this peer owns; a respawn request before then does
 * nothing.
 */
#include "game/rider/Respawn.h"

#include "game/rider/MotoAnimController.h"

using namespace engine;

namespace game {

void Respawn::Update() {
    if (mac) return;
    for (MotoAnimController* m : FindObjectsOfType<MotoAnimController>())
        if (m->IsOwner()) {
            mac = m;
            break;
        }
}

void Respawn::RespawnPlayer() {
    if (mac) mac->Respawn();
}

}  // namespace game
