/*
 * Polls the garage every frame and rewrites the two labels, each optional, so a step, an unlock or
 * a new choice appears without any event.
 */
#include "game/economy/GarageLabel.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/economy/SelectMoto.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void GarageLabel::Update() {
    if (!garage) return;
    int i = garage->SelectedIndexBike;
    if (title)
        title->text = i >= 0 && i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)] : "";
    if (!state) return;
    // The lock is tested first, so a locked bike reads "Bloqueada" even when its index equals the
    // stored choice.
    if (garage->IsLocked(i))
        state->text = "Bloqueada";
    else if (PlayerPrefs::GetInt(prefkeys::kIdBike, 0) == i)
        state->text = "Selecionada";
    else
        state->text = "";
}

}  // namespace game
