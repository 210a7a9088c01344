#include "game/shell/ErrorNotice.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

std::deque<std::string>& ErrorNotice::pending() {
    static std::deque<std::string> messages;
    return messages;
}

void ErrorNotice::Post(const std::string& message) {
    if (message.empty()) return;
    Debug::LogError(Str("Shown to the player: ", message));
    // The same message twice in a row (a retry that fails again) is shown once.
    if (!pending().empty() && pending().back() == message) return;
    pending().push_back(message);
}

void ErrorNotice::WatchSceneLoads(Engine& engine) {
    engine.sceneLoadFailed.AddListener([](const std::string&) {
        Post(
            "Não foi possível abrir esta tela do jogo. Volte ao menu e tente de novo; se continuar, "
            "reinstale o jogo.");
    });
}

void ErrorNotice::Start() {
    if (showStoredError) {
        std::string stored = PlayerPrefs::GetString(prefkeys::kError, "");
        if (!stored.empty()) {
            pending().push_back(stored);
            PlayerPrefs::SetString(prefkeys::kError, "");
        }
    }
    if (panel) panel->SetActive(false);
    Update();
}

void ErrorNotice::Update() {
    if (!panel || panel->activeSelf() || pending().empty()) return;
    if (text) text->text = pending().front();
    panel->SetActive(true);
}

void ErrorNotice::Close() {
    if (!pending().empty()) pending().pop_front();
    if (panel) panel->SetActive(false);
    Update();
}

}  // namespace game
