#include <gtest/gtest.h>

#include "engine/core/Log.h"

using namespace engine;

// Lines logged every frame are formatted only when DebugWanted says someone takes them: a capture
// (the tests') or a log level lowered to Debug (--log-level debug) must both get them.
TEST(Log, DebugLinesAreWantedByACaptureOrTheDebugLevelOnly) {
    const LogLevel before = LogLevelThreshold();
    SetLogLevelThreshold(LogLevel::Info);
    EXPECT_FALSE(Debug::DebugWanted());
    {
        LogCapture log;
        EXPECT_TRUE(Debug::DebugWanted());
        if (Debug::DebugWanted()) Debug::LogDebug("value max -> 35");
        EXPECT_EQ(log.Count(LogLevel::Debug, "value max -> 35"), 1);
    }
    EXPECT_FALSE(Debug::DebugWanted());
    SetLogLevelThreshold(LogLevel::Debug);
    EXPECT_TRUE(Debug::DebugWanted());
    SetLogLevelThreshold(before);
}
