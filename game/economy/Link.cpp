/*
 * Hands LinkToOpen to the garage found in the scene, which does the unlocking and opens the page.
 */
#include "game/economy/Link.h"

#include "game/economy/SelectMoto.h"

using namespace engine;

namespace game {

void Link::UnlockMoto() {
    SelectMoto* garage = FindObjectOfType<SelectMoto>();
    if (!garage) {
        Debug::LogError("Link: this scene has no garage (SelectMoto) to unlock a bike in");
        return;
    }
    garage->UnlockMoto(LinkToOpen);
}

}  // namespace game
