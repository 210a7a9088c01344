/*
 * The stored number is the reverse of idcontros: the joystick is 1 in the preference but 0 here.
 * On loading, a stored value other than 1 counts as arrows.
 */
#include "game/input/ControlLayoutToggle.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void ControlLayoutToggle::Start() {
    idcontros = PlayerPrefs::GetInt(prefkeys::kJm, prefkeys::kJmDefault) == 1 ? 0 : 1;
}

void ControlLayoutToggle::joyti() {
    idcontros = 0;
    PlayerPrefs::SetInt(prefkeys::kJm, 1);
}

void ControlLayoutToggle::setas() {
    idcontros = 1;
    PlayerPrefs::SetInt(prefkeys::kJm, 0);
}

}  // namespace game
