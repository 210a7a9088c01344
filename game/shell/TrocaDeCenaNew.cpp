#include "game/shell/TrocaDeCenaNew.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void TrocaDeCenaNew::TrocarDeCena(const std::string& sceneName) {
    // The load takes effect at the end of the frame, so the mode is in place for the new scene.
    SceneManager::LoadScene(sceneName);
    PlayerPrefs::SetInt(prefkeys::kMode, 2);
}

}  // namespace game
