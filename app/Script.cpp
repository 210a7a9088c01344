/*
 * Turns the text of an input script into events sorted by time, then hands them out as the run's
 * clock passes them. ParseScript is all or nothing: the first bad line discards the events read so
 * far and is the one reported. ScriptPlayer relies on the sorted order, walking the list once with
 * an index that only moves forward.
 */
#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/input/KeyCode.h"

namespace app {

std::optional<std::vector<ScriptEvent>> ParseScript(const std::string& text, std::string& error) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why + " (\"" + raw + "\")";
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = raw;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line);
        std::string timeText, verb;
        words >> timeText >> verb;
        char* end = nullptr;
        double t = std::strtod(timeText.c_str(), &end);
        // strtod must consume the whole word, so "1.5s" is refused. It also accepts "inf" and
        // "nan", which isfinite rejects; a NaN would break the ordering the sort needs.
        if (timeText.empty() || *end != '\0' || !std::isfinite(t) || t < 0)
            return fail("the first word must be a time in seconds of at least 0");
        ScriptEvent e;
        e.time = t;
        e.line = lineNo;
        std::string rest;
        // The remainder keeps its inner spaces, so "2 tap Start Game" targets "Start Game".
        std::getline(words, rest);
        size_t s = rest.find_first_not_of(" \t");
        rest = s == std::string::npos ? "" : rest.substr(s);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        if (verb == "press" || verb == "release" || verb == "tap") {
            if (rest.empty()) return fail("a control name must follow '" + verb + "'");
            e.kind = verb == "press" ? ScriptEvent::Kind::Press
                                     : (verb == "release" ? ScriptEvent::Kind::Release : ScriptEvent::Kind::Tap);
            e.target = rest;
        } else if (verb == "key") {
            auto sp = rest.find_last_of(" \t");
            if (sp == std::string::npos) return fail("'key' needs a key name and down or up");
            std::string state = rest.substr(sp + 1);
            // The key name is all that precedes the state, cut back over the blanks between them:
            // in "A  down" sp is 2, the last non-blank before it is at 0, and key becomes "A".
            std::string key = rest.substr(0, rest.find_last_not_of(" \t", sp) + 1);
            if (state != "down" && state != "up") return fail("a key event ends with down or up");
            if (engine::KeyCodeFromName(key) == engine::KeyCode::None)
                return fail("there is no key named '" + key + "'");
            e.kind = state == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
            e.target = key;
        } else if (verb == "focus") {
            if (rest != "lost" && rest != "gained") return fail("'focus' is followed by lost or gained");
            e.kind = rest == "lost" ? ScriptEvent::Kind::FocusLost : ScriptEvent::Kind::FocusGained;
        } else if (verb == "clear") {
            if (rest.empty()) return fail("a control name must follow 'clear'");
            e.kind = ScriptEvent::Kind::Clear;
            e.target = rest;
        } else if (verb == "type") {
            auto sp = rest.find_first_of(" \t");
            if (rest.empty() || sp == std::string::npos) return fail("'type' needs a control name and the text to type");
            e.kind = ScriptEvent::Kind::Type;
            // Here the name ends at the first blank, so it cannot contain one: "Name Ann Lee"
            // types "Ann Lee" into Name.
            e.target = rest.substr(0, sp);
            e.text = rest.substr(rest.find_first_not_of(" \t", sp));
        } else if (verb == "choose" || verb == "pick") {
            std::istringstream args(rest);
            int needed = verb == "choose" ? 1 : 3;
            args >> e.target;
            for (int i = 0; i < needed; ++i) args >> e.values[i];
            std::string extra;
            // fail() is tested before the read of extra, which succeeds only when there are too
            // many words. For choose, the two unread values stay 0 and pass the finite tests.
            if (e.target.empty() || args.fail() || (args >> extra) || !std::isfinite(e.values[0]) ||
                !std::isfinite(e.values[1]) || !std::isfinite(e.values[2]))
                return fail(verb == "choose" ? "'choose' needs a control name and an option position"
                                             : "'pick' needs a control name and three colour values");
            e.kind = verb == "choose" ? ScriptEvent::Kind::Choose : ScriptEvent::Kind::Pick;
        } else {
            return fail("the second word must be press, release, tap, key, type, clear, choose, pick or focus");
        }
        events.push_back(std::move(e));
    }
    // The file may list its lines in any order. Stability matters for equal times: a key down and
    // up at the same second keep their file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return events;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

// Returns every event passed since the last call, however far the clock jumped. With times 0.5, 1,
// 1 and 2, Due(1) returns three and leaves next_ at 3; a second Due(1) returns none.
std::vector<ScriptEvent> ScriptPlayer::Due(double now) {
    std::vector<ScriptEvent> out;
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9) out.push_back(events_[next_++]);
    return out;
}

}  // namespace app
