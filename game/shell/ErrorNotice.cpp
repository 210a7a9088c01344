/*
 * Keeps a queue of player messages shared by every instance and shows it one message at a time on
 * a panel. Post and Inform log and append; Update fills the panel from the front entry whenever it
 * is hidden. Only Close removes an entry, so a message still open when its scene ends is shown
 * again by the next notice that runs.
 */
#include "game/shell/ErrorNotice.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

std::deque<ErrorNotice::Message>& ErrorNotice::pending() {
    static std::deque<Message> messages;
    return messages;
}

// Only the newest waiting entry is compared, and only by text: A, B, A queues all three.
void ErrorNotice::Queue(Message message) {
    // The same message twice in a row (a retry that fails again, a button tapped twice) is shown once.
    if (!pending().empty() && pending().back().text == message.text) return;
    pending().push_back(std::move(message));
}

void ErrorNotice::Post(const std::string& message) {
    if (message.empty()) return;
    Debug::LogError(Str("Shown to the player: ", message));
    Queue({"", message});
}

void ErrorNotice::Inform(const std::string& title, const std::string& message) {
    if (message.empty()) return;
    Debug::Log(Str("Shown to the player: ", title, ": ", message));
    Queue({title, message});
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
            // Goes behind messages already waiting.
            pending().push_back({"", stored});
            PlayerPrefs::SetString(prefkeys::kError, "");
        }
    }
    // Read before the Update below, which may overwrite the label with a message's own title.
    if (title) panelTitle_ = title->text;
    if (panel) panel->SetActive(false);
    // Shows the next message at once, with no frame's wait.
    Update();
}

void ErrorNotice::Update() {
    if (!panel || panel->activeSelf() || pending().empty()) return;
    const Message& m = pending().front();
    if (text) text->text = m.text;
    if (title) title->text = m.title.empty() ? panelTitle_ : m.title;
    panel->SetActive(true);
}

void ErrorNotice::Close() {
    if (!pending().empty()) pending().pop_front();
    if (panel) panel->SetActive(false);
    Update();
}

}  // namespace game
