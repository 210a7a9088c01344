/*
 * Start copies the stored error into the label and sets the panel's visibility either way, so a
 * panel left open in the scene is hidden when there is nothing to tell.
 */
#include "game/multiplayer/ErrorNotice.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void ErrorNotice::Start() {
    const std::string error = PlayerPrefs::GetString(prefkeys::kError, "");
    if (text) text->text = error;
    if (panel) panel->SetActive(!error.empty());
}

void ErrorNotice::Close() {
    PlayerPrefs::SetString(prefkeys::kError, "");
    if (panel) panel->SetActive(false);
}

}  // namespace game
