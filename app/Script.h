#pragma once
// Timed input scripts for headless runs and bots. One event a line:
//   <seconds> press|release|tap <control name>
//   <seconds> key <key name> down|up
//   <seconds> type <control name> <text>     (types the text into a text field, after what it holds)
//   <seconds> clear <control name>           (empties a text field)
//   <seconds> choose <control name> <option> (selects a dropdown's option by its position, from 0)
//   <seconds> pick <control name> <r> <g> <b> (sets a colour picker's colour, each 0..1)
//   <seconds> focus lost|gained              (the app goes to the background and comes back)
// Times are seconds of unscaled (real) time from the start of the run, so a script goes on
// while game time is stopped (the consent prompt stops it). Blank lines and lines starting with '#' are
// ignored.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct ScriptEvent {
    enum class Kind { Press, Release, Tap, KeyDown, KeyUp, Type, Clear, Choose, Pick, FocusLost, FocusGained };
    double time = 0;     // s of unscaled time from the start of the run
    Kind kind = Kind::Press;
    std::string target;  // control name or key name
    std::string text;    // what a type line types (UTF-8)
    float values[3] = {0, 0, 0};  // choose: the option's position; pick: the colour
    int line = 0;
};

// Parses a whole script; on a bad line returns nothing and sets `error` ("line N: ...").
std::optional<std::vector<ScriptEvent>> ParseScript(const std::string& text, std::string& error);

// Hands out the events that are due, in time order (stable for equal times).
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events);
    // Events with time <= now that have not been handed out yet.
    std::vector<ScriptEvent> Due(double now);
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
};

}  // namespace app
