#include "game/shell/SaveWarning.h"

#include "engine/prefs/PlayerPrefs.h"

namespace game {

bool SaveWarning::SavingFails() {
    return !engine::PlayerPrefs::isWritable() || engine::PlayerPrefs::failedWrites() > 0;
}

void SaveWarning::Update() {
    if (!notice) return;
    bool show = SavingFails();
    if (notice->activeSelf() != show) notice->SetActive(show);
}

}  // namespace game
