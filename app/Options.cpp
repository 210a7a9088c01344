/*
 * Turns the command line into an Options value, or refuses it with a message for the user.
 * ParseOptions walks the arguments once from left to right; an option that needs a value takes the
 * next argument, and the first mistake sets error and ends the parse with no result. Rules that
 * involve several options are checked after the loop, so their order on the command line does not
 * matter. A repeated option overwrites its earlier value, except that preference assignments pile
 * up in order. HelpText is separate, hand-kept text, so a new option needs an entry there as well
 * as a branch in the loop.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/Log.h"

namespace app {
namespace {

// Accepts a string only if all of it is one finite number: "1.5" passes, while "1.5s", "nan" and
// "inf" fail. out is written on success alone, so callers can keep an earlier value on failure.
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so a leftover value
    // would make a good number fail.
    errno = 0;
    float v = std::strtof(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// from_chars takes no leading spaces and no plus sign, so "-5" passes and "+5" fails; a number too
// large for long long is reported as an error. Use out only when this returns true: "5x" is
// refused, yet out already holds 5.
bool ParseInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

}  // namespace

// The defaults quoted here are plain text, not read from Options, so a changed default has to be
// changed here too.
std::string HelpText() {
    return "Usage: moto [options]\n"
           "  --headless             run with no window and no sound, as fast as possible\n"
           "  --frame-dt S           frame time of a headless run in seconds (default 0.016667)\n"
           "  --seconds S            stop after S seconds of game time, exit 0\n"
           "  --seed N               fix the shared random generator\n"
           "  --scene INDEX|NAME     first scene (default 0)\n"
           "  --prefs PATH           use this preference file instead of the user's\n"
           "  --dump-prefs           print every stored preference as JSON and exit\n"
           "  --pref-int KEY=V       store an integer preference before the first scene\n"
           "  --pref-float KEY=V     store a float preference before the first scene\n"
           "  --pref-string KEY=V    store a string preference before the first scene\n"
           "  --screenshot FILE.png  save the frame at the time given by --at\n"
           "  --dump-ui FILE.json    write the shown widgets at the time given by --at\n"
           "  --at SECONDS           time for --screenshot and --dump-ui\n"
           "  --window WxH           window size in pixels, e.g. a phone held sideways: 2340x1080,\n"
           "                         2400x1080, 1600x720; also the headless layout size (default\n"
           "                         1280x720, made smaller to fit a smaller display); --size is the same\n"
           "  --window fullscreen    the whole display, as on a phone\n"
           "  --safe-insets L,T,R,B  pixels a notch or rounded corners hide along each edge\n"
           "  --script FILE          timed input: '<s> press|release|tap CONTROL', '<s> key KEY down|up'\n"
           "                         '<s> choose DROPDOWN N', '<s> pick PICKER R G B'\n"
           "                         or '<s> type FIELD TEXT'; times in real seconds\n"
           "  --report FILE          write JSON lines about the local bike\n"
           "  --report-every S       seconds between report lines (default 0.1)\n"
           "  --report-peer-vars     for reports of several games side by side: every other player's\n"
           "                         replicated variables, and the wall clock\n"
           "  --record-audio FILE    write what the game plays, in game time, to a WAV file\n"
           "  --realtime             headless runs keep pace with the clock, one fixed frame time at a\n"
           "                         time (games that play together over the network)\n"
           "  --control FILE|-       lockstep control: one JSON step a line (hold, stick, frames), one\n"
           "                         report line on standard output after each step (needs --headless)\n"
           "  --log-level LEVEL      lowest log level shown: debug, info (default), warning, error\n"
           "  --stats                print frame statistics as JSON lines, one a second and one\n"
           "                         for the whole run (F3 shows them on screen)\n"
           "  --help                 show this text\n";
}

// Every element is read as an option or an option's value, so args must not include the program
// name. error has meaning only when the result is empty.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // Kept apart from the options until the end because one time serves both --screenshot and
    // --dump-ui. Being optional, it tells a missing --at from --at 0.
    std::optional<float> at;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as it stands, even one that starts with dashes: "--prefs
        // --stats" makes "--stats" the path. Moving i on keeps the loop from reading the value as
        // an option. The reference a stays bound to the option's name, so messages written after
        // the call still name the option.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--realtime") o.realtime = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--dump-prefs") o.dumpPrefs = true;
        else if (a == "--stats") o.stats = true;
        else if (a == "--frame-dt") {
            float f;
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, f) || f <= 0 || f > 1) {
                error = "--frame-dt needs a number of seconds above 0 and at most 1, not '" + v + "'";
                return std::nullopt;
            }
            o.frameDt = f;
        } else if (a == "--seconds" || a == "--at") {
            float f;
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, f) || f < 0) {
                error = a + " needs a number of seconds of at least 0, not '" + v + "'";
                return std::nullopt;
            }
            (a == "--seconds" ? o.seconds : at) = f;
        } else if (a == "--seed") {
            // Parsed in a wider type so that a bad seed is seen before the cast: 4294967296 would
            // otherwise wrap to 0.
            long long n;
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, n) || n < 0 || n > 0xFFFFFFFFll) {
                error = "--seed needs a whole number from 0 to 4294967295, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<unsigned>(n);
        } else if (a == "--scene") {
            // Kept as text; whether it is an index or a name is not decided here.
            if (!value(o.scene)) return std::nullopt;
            if (o.scene.empty()) {
                error = "--scene needs a scene index or name";
                return std::nullopt;
            }
        } else if (a == "--prefs") {
            if (!value(o.prefsPath)) return std::nullopt;
            if (o.prefsPath.empty()) {
                error = "--prefs needs a file path";
                return std::nullopt;
            }
        } else if (a == "--pref-int" || a == "--pref-float" || a == "--pref-string") {
            if (!value(v)) return std::nullopt;
            // Splits at the first equals sign, so "a=b=c" stores "b=c" under "a". An empty key is
            // refused. An empty value gets past this point, but the number checks below then
            // refuse it, leaving it possible for --pref-string alone.
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = a + " needs KEY=VALUE, not '" + v + "'";
                return std::nullopt;
            }
            PrefAssignment p;
            p.key = v.substr(0, eq);
            p.value = v.substr(eq + 1);
            // For the two number kinds parsing is only a check: the parsed number is dropped and
            // p.value keeps the text, to be converted again by whoever stores it.
            if (a == "--pref-int") {
                long long n;
                if (!ParseInt(p.value, n) || n < INT32_MIN || n > INT32_MAX) {
                    error = "--pref-int " + p.key + " needs a 32-bit whole number, not '" + p.value + "'";
                    return std::nullopt;
                }
                p.kind = PrefAssignment::Kind::Int;
            } else if (a == "--pref-float") {
                float f;
                if (!ParseFloat(p.value, f)) {
                    error = "--pref-float " + p.key + " needs a number, not '" + p.value + "'";
                    return std::nullopt;
                }
                p.kind = PrefAssignment::Kind::Float;
            } else {
                p.kind = PrefAssignment::Kind::String;
            }
            // Assignments to the same key are all kept, in command-line order.
            o.prefs.push_back(std::move(p));
        } else if (a == "--record-audio") {
            if (!value(o.recordAudioPath)) return std::nullopt;
            if (o.recordAudioPath.empty()) {
                error = a + " needs a file path";
                return std::nullopt;
            }
        } else if (a == "--script" || a == "--report") {
            // The conditional yields the field itself, not a copy, so the value lands directly in
            // the chosen option.
            if (!value(a == "--script" ? o.scriptPath : o.reportPath)) return std::nullopt;
            if ((a == "--script" ? o.scriptPath : o.reportPath).empty()) {
                error = a + " needs a file path";
                return std::nullopt;
            }
        } else if (a == "--report-peer-vars") {
            o.reportPeerVars = true;
        } else if (a == "--report-every") {
            float f;
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, f) || f <= 0) {
                error = "--report-every needs a number of seconds above 0, not '" + v + "'";
                return std::nullopt;
            }
            o.reportEvery = f;
        } else if (a == "--control") {
            if (!value(o.controlPath)) return std::nullopt;
            // A lone dash is an ordinary value to the parser and is stored like any path.
            if (o.controlPath.empty()) {
                error = "--control needs a file path, or - for standard input";
                return std::nullopt;
            }
        } else if (a == "--log-level") {
            if (!value(v)) return std::nullopt;
            // Needed just to check the name; the option keeps the text.
            engine::LogLevel level;
            if (!engine::ParseLogLevel(v, level)) {
                error = "--log-level needs debug, info, warning or error, not '" + v + "'";
                return std::nullopt;
            }
            o.logLevel = v;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return std::nullopt;
        } else if (a == "--dump-ui") {
            if (!value(o.dumpUiPath)) return std::nullopt;
        } else if (a == "--window" || a == "--size") {
            if (!value(v)) return std::nullopt;
            // Only --window knows this word; "--size fullscreen" goes on to the size check and is
            // refused there.
            if (a == "--window" && v == "fullscreen") {
                o.fullscreen = true;
                o.windowGiven = true;
                continue;
            }
            auto x = v.find('x');
            long long w = 0, h = 0;
            // The split is at the first x, so "1280x720" gives 1280 and 720, while "1280x720x2"
            // fails because "720x2" is not a whole number. The missing x is tested first, before
            // its position is used.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = a + " needs WIDTHxHEIGHT in pixels (64 to 8192)" +
                        (a == "--window" ? std::string(" or fullscreen") : std::string()) + ", not '" + v +
                        "'";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            // Lets a later size undo an earlier "--window fullscreen", so the last one given wins.
            o.fullscreen = false;
            o.windowGiven = true;
        } else if (a == "--safe-insets") {
            if (!value(v)) return std::nullopt;
            float part[4];
            size_t start = 0;
            bool ok = true;
            for (int k = 0; k < 4 && ok; ++k) {
                // The first three parts end at a comma and the fourth runs to the end of the
                // string. A fifth number therefore ends up inside the fourth part, as in "4,5",
                // and fails to parse.
                size_t comma = k < 3 ? v.find(',', start) : v.size();
                if (comma == std::string::npos) {
                    ok = false;
                    break;
                }
                // The range tests come after the parse in the same condition, so part[k] is read
                // only once it has been set.
                ok = ParseFloat(v.substr(start, comma - start), part[k]) && part[k] >= 0 && part[k] <= 4096;
                start = comma + 1;
            }
            // The fourth part leaves start one past the end: "0,80,0,40" has 9 characters, start
            // goes 2, 5, 7 and then 10. Fewer than four parts have already cleared ok, which also
            // keeps unset entries of part from being copied below.
            if (!ok || start != v.size() + 1) {
                error = "--safe-insets needs LEFT,TOP,RIGHT,BOTTOM in pixels (0 to 4096), not '" + v + "'";
                return std::nullopt;
            }
            o.safeLeft = part[0], o.safeTop = part[1], o.safeRight = part[2], o.safeBottom = part[3];
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    // From here on the checks look at the finished options, so --at may stand before or after the
    // option it belongs to.
    if ((!o.screenshotPath.empty() || !o.dumpUiPath.empty()) && !at) {
        error = "--screenshot and --dump-ui need --at SECONDS";
        return std::nullopt;
    }
    // A time with nothing to save is refused rather than ignored.
    if (at && o.screenshotPath.empty() && o.dumpUiPath.empty()) {
        error = "--at needs --screenshot or --dump-ui";
        return std::nullopt;
    }
    if (!o.controlPath.empty() && !o.headless) {
        error = "--control needs --headless (the steps set the pace, not a clock)";
        return std::nullopt;
    }
    // Tests the final state: fullscreen followed by a later WIDTHxHEIGHT passes with --headless.
    if (o.fullscreen && o.headless) {
        error = "--window fullscreen needs the window, which --headless leaves out (give WIDTHxHEIGHT)";
        return std::nullopt;
    }
    // The time is copied only to the outputs asked for, so an unset time means that output is not
    // wanted.
    if (!o.screenshotPath.empty()) o.screenshotAt = at;
    if (!o.dumpUiPath.empty()) o.dumpUiAt = at;
    return o;
}

}  // namespace app
