/*
 * Reads the stored bike index and shows that one display object after hiding the whole list.
 */
#include "game/economy/CarregarMoto.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void CarregarMoto::Start() {
    selectedBikeIndex = PlayerPrefs::GetInt(prefkeys::kIdBike, 0);
    SelectCharacter(selectedBikeIndex);
}

void CarregarMoto::SelectCharacter(int index) {
    for (auto& b : bike)
        if (b) b->SetActive(false);
    // An index outside the list, such as 3 with three bikes, leaves every object hidden, since the
    // loop above has already run.
    if (index < 0 || index >= static_cast<int>(bike.size())) {
        Debug::LogError(Str("CarregarMoto: bike ", index, " is not in its list of ", bike.size()));
        return;
    }
    if (auto& b = bike[static_cast<size_t>(index)]) b->SetActive(true);
}

void CarregarMoto::MENU() {
    SceneManager::LoadScene(kMenuScene);
}

}  // namespace game
