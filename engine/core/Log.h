#pragma once
// The debug log: a plain channel and an error channel (warnings go to the plain one with a
// prefix). Lines go to stderr, each after its level ("[debug] ", "[info] ", "[warning] ",
// "[error] "), unless a capture is installed, as tests do. Debug lines (things logged every frame
// or physics step) are printed only when the log level is lowered to Debug; a capture records
// every line whatever the level.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// The lowest level printed; Info unless changed. Parses "debug", "info", "warning", "error".
LogLevel LogLevelThreshold();
void SetLogLevelThreshold(LogLevel level);
bool ParseLogLevel(std::string_view name, LogLevel& level);

struct Debug {
    static void LogDebug(std::string_view message);
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);
    // Whether a debug line would go anywhere (the level lowered to Debug, or a capture recording):
    // lines logged every frame or physics step are only formatted when it is true.
    static bool DebugWanted();
};

// Joins any streamable values into one string: Str("speed ", v, " m/s").
template <class... A>
std::string Str(A&&... parts) {
    std::ostringstream out;
    (out << ... << std::forward<A>(parts));
    return out.str();
}

// While alive, every log line is recorded here (and echoed to stderr only when `echo` is set).
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    // Number of lines at `level` that contain `fragment`.
    int Count(LogLevel level, std::string_view fragment = {}) const;
    bool HasError(std::string_view fragment = {}) const { return Count(LogLevel::Error, fragment) > 0; }
    bool HasLog(std::string_view fragment) const { return Count(LogLevel::Info, fragment) > 0; }
    void Clear() { lines_.clear(); }

private:
    friend struct Debug;
    std::vector<Line> lines_;
    bool echo_;
    LogCapture* previous_;
};

}  // namespace engine
