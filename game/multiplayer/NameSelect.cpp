/*
 * Fills the menu's name field from the stored preferences at start, and writes it back only when
 * the text passes the length check.
 */
#include "game/multiplayer/NameSelect.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Utf8.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

bool NameSelect::Acceptable(std::string_view t) {
    if (!ui::utf8::Valid(t)) return false;
    // Counts UTF-16 units, not bytes or characters: one emoji outside the basic plane counts as 2
    // and passes.
    size_t units = ui::utf8::Utf16Length(t);
    return units >= 2 && units <= 32;
}

void NameSelect::Start() {
    if (!name) {
        Debug::LogError(Str("NameSelect on ", gameObject()->name, " has no name field: set the text entry"));
        return;
    }
    name->SetTextWithoutNotify(PlayerPrefs::GetString(prefkeys::kPlayerName, prefkeys::kPlayerNameDefault));
}

void NameSelect::SaveName() {
    if (!name) return;
    const std::string& t = name->text();
    bool ok = Acceptable(t);
    if (ok) PlayerPrefs::SetString(prefkeys::kPlayerName, t);
    // An accepted name also hides the warning left by an earlier refusal.
    if (warning) warning->SetActive(!ok);
}

}  // namespace game
