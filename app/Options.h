#pragma once
// Command line of the game executable.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct PrefAssignment {
    enum class Kind { Int, Float, String } kind;
    std::string key;
    std::string value;
};

struct Options {
    bool headless = false;
    float frameDt = 1.0f / 60.0f;  // s, fixed frame time of headless runs
    bool realtime = false;         // headless: keep pace with the clock (several games playing together)
    std::optional<float> seconds;  // s, stop after this much game time
    std::optional<unsigned> seed;  // fixes the shared random generator
    std::string scene;             // build index or name of the first scene; empty: index 0
    std::string prefsPath;         // empty: the user's data directory
    bool dumpPrefs = false;
    bool help = false;
    std::vector<PrefAssignment> prefs;
    std::string screenshotPath;  // with screenshotAt: save the frame at that time
    std::optional<float> screenshotAt;
    std::string dumpUiPath;
    std::optional<float> dumpUiAt;
    int width = 1280, height = 720;   // px, window size
    bool windowGiven = false;         // --window (or --size) chose the size: kept even past the display
    bool fullscreen = false;          // the whole display
    // px hidden along the left, top, right and bottom edges (a phone's notch and corners).
    float safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;
    std::string scriptPath;           // timed input events
    std::string reportPath;           // JSON lines about the local bike
    float reportEvery = 0.1f;         // s between report lines
    bool reportPeerVars = false;      // the report lists the other players' replicated variables
    std::string recordAudioPath;      // WAV of every sound played, in game time
    std::string controlPath;          // lockstep control steps, one JSON line each ("-": standard input)
    std::optional<std::string> logLevel;  // lowest log level printed: debug, info, warning, error
    bool stats = false;               // print frame statistics on standard output
};

// Parses argv. On a bad flag or value returns nothing and sets `error` to a message for the user.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string HelpText();

}  // namespace app
