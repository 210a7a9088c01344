/*
 * Checks that each step down the three quality levels strictly lowers the shadow resolution, while
 * anti-aliasing, detail culling and level-of-detail sizes may stay equal to the level before.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"

using namespace engine;

TEST(QualitySettings, LevelsGoFromHighToLowAndBadLevelsAreRefused) {
    int saved = QualitySettings::GetQualityLevel();
    const auto& levels = QualitySettings::levels();
    ASSERT_EQ(levels.size(), 3u);
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_LT(levels[i].shadowResolution, levels[i - 1].shadowResolution);
        EXPECT_LE(levels[i].antiAliasing, levels[i - 1].antiAliasing);
        EXPECT_GE(levels[i].detailCullPixels, levels[i - 1].detailCullPixels);
        EXPECT_GE(levels[i].lodPixels, levels[i - 1].lodPixels);
    }
    ASSERT_TRUE(QualitySettings::SetQualityLevel(2));
    EXPECT_EQ(QualitySettings::current().shadowResolution, levels[2].shadowResolution);
    LogCapture log;
    // 3 is one past the last index and -1 lies before the first: both are refused, each logs one
    // error, and level 2 set above stays in force.
    EXPECT_FALSE(QualitySettings::SetQualityLevel(3));
    EXPECT_FALSE(QualitySettings::SetQualityLevel(-1));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(log.Count(LogLevel::Error, "no quality level"), 2);
    QualitySettings::SetQualityLevel(saved);
}
