/*
 * Searches every frame until it finds the MotoStatus this peer owns, keeps it, then copies its
 * dislodged flag to the button.
 */
#include "game/shell/CanvasSwitch.h"

#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

void CanvasSwitch::Update() {
    if (!mt) {
        for (MotoStatus* s : FindObjectsOfType<MotoStatus>())
            if (s->IsOwner()) {
                mt = s;
                break;
            }
    }
    if (mt && respawnBtn) respawnBtn->SetActive(mt->dislodged.value());
}

}  // namespace game
