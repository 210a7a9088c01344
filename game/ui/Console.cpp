/*
 * Carries chat both ways between the panel and the local bike's replicated message. MessageSend
 * cleans the entry field's text and queues it in pending_. Pump, called at once and again every
 * frame, moves the queue into the bike's variable at the pace of the network tick. MessageAppend
 * handles the other direction: it adds a row to the list and drops the oldest rows over the limit.
 * Start must have found the child objects first, unless the scene has already set them.
 */
#include "game/ui/Console.h"

#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/bike/MotoController.h"
#include "game/bike/PlayerText.h"
#include "game/player/LocalPlayer.h"
#include "net/FixedString.h"
#include "net/NetworkManager.h"

using namespace engine;

namespace game {
namespace {

// The network tick of the running session, or nothing without one (then writes need no spacing).
std::optional<uint64_t> CurrentTick() {
    net::NetworkManager* m = net::NetworkManager::Singleton();
    if (!m || !m->IsListening()) return std::nullopt;
    return m->tickSystem().tick();
}

}  // namespace

MotoController* Console::LocalBike() const {
    // The class-wide handle is the one local bike of the app; when several games run in one
    // process (tests), only a bike of this panel's own game counts.
    MotoController* owner = LocalPlayer::Bike().get();
    // The engine comparison keeps a bike of another game in the same process out; the search below
    // then takes the first bike this peer owns.
    if (owner && &owner->engine() == &engine()) return owner;
    for (MotoController* m : engine().FindObjectsOfType<MotoController>())
        if (m->IsOwner()) return m;
    return nullptr;
}

void Console::Start() {
    Transform* panel = transform();
    if (panel->childCount() > 0) scroll = panel->GetChild(0)->gameObject();
    if (panel->childCount() > 2) message = panel->GetChild(2)->gameObject()->GetComponent<ui::InputField>();
    if (!scroll || scroll->transform()->childCount() == 0)
        Debug::LogError(Str("Console on ", gameObject()->name,
                            " needs a scrolling list as its first child, with the list content inside"));
    if (!message)
        Debug::LogError(Str("Console on ", gameObject()->name, " needs the entry field as its third child"));
}

void Console::Update() {
    Pump();
}

void Console::MessageAppend(const std::string& line) {
    if (!scroll || scroll->transform()->childCount() == 0 || !TextBoxTemplate) return;
    Transform* content = scroll->transform()->GetChild(0);
    GameObject* row = Instantiate(TextBoxTemplate, content);
    if (auto* label = row->GetComponentInChildren<ui::Text>(true)) label->text = playertext::Clean(line);
    lines_.emplace_back(row);
    ++received_;
    while (lines_.size() > kMaxLines) {
        // A row may have been destroyed elsewhere, leaving an empty reference; it still counts
        // towards the limit until it is popped here.
        if (lines_.front()) Destroy(lines_.front().get());
        lines_.pop_front();
    }
}

void Console::MessageSend() {
    Debug::Log("Sending Message...");
    if (!message) return;
    // Checked before the field is cleared, so the player's text survives when there is no bike to
    // carry it.
    if (!LocalBike()) {
        Debug::LogError("MessageSend: there is no local bike to send from yet; the line stays in the field");
        return;
    }
    std::string text = playertext::Clean(message->text(), net::FixedString512::kMaxBytes);
    message->setText("");
    if (text.empty()) return;
    pending_.push_back(std::move(text));
    Pump();
}

void Console::Pump() {
    while (!pending_.empty()) {
        MotoController* owner = LocalBike();
        // Waiting lines are dropped with the bike, so they do not come out later from its
        // successor.
        if (!owner) {
            Debug::LogError(Str("The local bike is gone: ", pending_.size(), " chat line(s) not sent"));
            pending_.clear();
            return;
        }
        std::optional<uint64_t> now = CurrentTick();
        // The last write has not gone out yet: a second write in the same tick would replace it.
        if (now && wroteAt_ && *now <= *wroteAt_) return;
        // Recorded before either write, so the empty value also uses up a tick. With "oi" already
        // in the variable and "oi" queued, tick 10 writes the empty value and tick 11 writes "oi"
        // and pops it. Without a session there is no tick, and the loop empties the queue in one
        // call.
        wroteAt_ = now;
        if (owner->message.value() == std::string_view(pending_.front())) {
            owner->message.setValue(net::FixedString512());
            if (now) return;
        }
        owner->message.setValue(net::FixedString512(pending_.front()));
        pending_.pop_front();
    }
}

std::vector<std::string> Console::Lines() const {
    std::vector<std::string> out;
    for (const auto& row : lines_)
        if (row)
            if (auto* label = row->GetComponentInChildren<ui::Text>(true)) out.push_back(label->text);
    return out;
}

}  // namespace game
