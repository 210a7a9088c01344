#pragma once
// The debug log: a plain channel and an error channel (warnings go to the plain one with a
// prefix). Lines go to stderr, each after its level ("[info] ", "[warning] ", "[error] "),
// unless a capture is installed, as tests do.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct Debug {
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);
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
