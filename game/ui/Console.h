#pragma once
// The play scene's chat panel. Its first child is the scrolling list (whose first child holds
// the lines), its third child the entry field. A line is sent by writing it into the local
// bike's replicated "message"; every copy of that bike appends it, prefixed with the sender's
// name, to its own list (MotoController::AddToConsole). The list keeps the last 100 lines.
//
// A replicated variable sends only its latest value on each network tick and notifies only
// changes, so the panel writes one line per tick and, to send the line that is already there
// once more, writes an empty value first (empty lines are never shown).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/bike/ChatLog.h"

namespace engine::ui {
class InputField;
}

namespace game {

class MotoController;

class Console : public ChatLog {
public:
    engine::Template TextBoxTemplate;             // one line of the list; carries a text label
    engine::Ref<engine::GameObject> scroll;       // child 0 of the panel: the scrolling list
    engine::Ref<engine::ui::InputField> message;  // child 2 of the panel: the entry field

    static constexpr size_t kMaxLines = 100;

    void Start() override;
    void Update() override;
    // Creates a line from TextBoxTemplate at the end of the list (cleaned of control characters
    // and markup); the oldest line goes once there are more than kMaxLines.
    void MessageAppend(const std::string& line) override;
    // Sends the entry field's text from the local bike and clears the field. Without a local
    // bike it logs an error and keeps the text.
    void MessageSend();

    // The lines of the list, oldest first.
    std::vector<std::string> Lines() const;
    // How many lines the list has taken in since it was made, those it has let go included.
    size_t LinesReceived() const { return received_; }

private:
    void Pump();
    MotoController* LocalBike() const;
    std::deque<engine::Ref<engine::GameObject>> lines_;
    std::deque<std::string> pending_;  // lines waiting for their network tick
    std::optional<uint64_t> wroteAt_;  // network tick of the last write
    size_t received_ = 0;
};

}  // namespace game
