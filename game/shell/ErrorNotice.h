#pragma once
// Tells the player, on screen and in Portuguese, what went wrong and what to do: the stored
// connection error ("error") when its scene starts, and every message posted during the run (a
// data file that is missing, a screen that cannot be opened). One message at a time; closing it
// shows the next. Each message is also in the error log. A notice that is no fault (what this
// build cannot do) comes with a title of its own in place of the panel's, and is logged as such.
#include <deque>
#include <string>

#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class ErrorNotice : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> panel;  // shown while a message is up
    engine::Ref<engine::ui::Text> text;     // the message
    engine::Ref<engine::ui::Text> title;    // the panel's title; a message's own title replaces it
    bool showStoredError = true;            // show and clear "error" at the start

    struct Message {
        std::string title;  // empty: the panel's own title
        std::string text;
    };

    // Queues a message for the next notice that runs (the current scene's, or the next scene's).
    static void Post(const std::string& message);
    // Queues a notice under its own title (logged as information, not as an error).
    static void Inform(const std::string& title, const std::string& message);
    // Messages waiting to be shown, the one on screen first.
    static std::deque<Message>& pending();
    // Tells the player about scenes that cannot be opened (the engine's load failures).
    static void WatchSceneLoads(engine::Engine& engine);

    // Closes the message on screen (the panel's button).
    void Close();

    void Start() override;
    void Update() override;

private:
    static void Queue(Message message);
    std::string panelTitle_;  // the title label's own text, for messages without a title
};

}  // namespace game
