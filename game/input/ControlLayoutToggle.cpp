/*
 * Loads the layout number at start, 0 when none is stored; each choice updates the field and the
 * stored value together.
 */
#include "game/input/ControlLayoutToggle.h"

#include "engine/prefs/PlayerPrefs.h"

using namespace engine;

namespace game {

void ControlLayoutToggle::Start() { idcontros = PlayerPrefs::GetInt("idcontros", 0); }

void ControlLayoutToggle::joyti() {
    idcontros = 0;
    PlayerPrefs::SetInt("idcontros", 0);
}

void ControlLayoutToggle::setas() {
    idcontros = 1;
    PlayerPrefs::SetInt("idcontros", 1);
}

}  // namespace game
