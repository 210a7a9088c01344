#include "game/shell/SaveWarning.h"

#include "engine/prefs/PlayerPrefs.h"

namespace game {

bool SaveWarning::SavingFails() {
    using engine::PlayerPrefs;
    // A write that never reached durable storage (the browser's copy failed) is not kept either.
    return !PlayerPrefs::isWritable() || PlayerPrefs::failedWrites() > 0 || PlayerPrefs::persistFailing();
}

void SaveWarning::Update() {
    if (!notice) return;
    bool show = SavingFails();
    if (notice->activeSelf() != show) notice->SetActive(show);
}

}  // namespace game
