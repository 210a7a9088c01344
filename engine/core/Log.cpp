/*
 * Sends log lines to stderr and to an optional capture. The level-specific methods all end in
 * Write, which records the line in the current capture and then decides whether to print it.
 * Captures form a stack through previous_, so they must be destroyed in the reverse order of their
 * creation.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex g_logMutex;
LogCapture* g_capture = nullptr;
LogLevel g_threshold = LogLevel::Info;
}  // namespace

LogLevel LogLevelThreshold() {
    return g_threshold;
}
void SetLogLevelThreshold(LogLevel level) {
    g_threshold = level;
}

// The match is exact and case-sensitive; on an unknown name `level` keeps its value.
bool ParseLogLevel(std::string_view name, LogLevel& level) {
    static const std::pair<std::string_view, LogLevel> names[] = {{"debug", LogLevel::Debug},
                                                                  {"info", LogLevel::Info},
                                                                  {"warning", LogLevel::Warning},
                                                                  {"error", LogLevel::Error}};
    for (auto& [n, l] : names)
        if (n == name) {
            level = l;
            return true;
        }
    return false;
}

bool Debug::DebugWanted() {
    // A lowered threshold answers without taking the lock. Otherwise a capture alone is reason
    // enough, as it records lines below the threshold too.
    if (g_threshold <= LogLevel::Debug) return true;
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_capture != nullptr;
}

void Debug::LogDebug(std::string_view m) {
    Write(LogLevel::Debug, m);
}
void Debug::Log(std::string_view m) { Write(LogLevel::Info, m); }
void Debug::LogWarning(std::string_view m) { Write(LogLevel::Warning, m); }
void Debug::LogError(std::string_view m) { Write(LogLevel::Error, m); }

void Debug::Write(LogLevel level, std::string_view message) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    bool echo = true;
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(message)});
        echo = g_capture->echo_;
    }
    // The threshold limits printing only: at Info, a debug line has already been captured above
    // but is not printed.
    if (!echo || level < g_threshold) return;
    // Every line carries its level, so a bare value ("0", "False") still reads as a log line.
    const char* prefix = level == LogLevel::Error     ? "[error] "
                         : level == LogLevel::Warning ? "[warning] "
                         : level == LogLevel::Debug   ? "[debug] "
                                                      : "[info] ";
    // A string_view need not end in a zero byte, so the length is passed explicitly.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Only the newest capture records; the outer one gets no lines until this one is destroyed.
    previous_ = g_capture;
    g_capture = this;
}
LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_capture = previous_;
}
// An empty fragment is found in every text, so the default counts all lines at `level`.
int LogCapture::Count(LogLevel level, std::string_view fragment) const {
    int n = 0;
    for (auto& l : lines_)
        if (l.level == level && l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
