/*
 * Requests the play scene by its name constant when called.
 */
#include "game/shell/TrocarCena.h"

using namespace engine;

namespace game {

void TrocarCena::SwitchScene() {
    SceneManager::LoadScene(kPlaySceneName);
}

}  // namespace game
