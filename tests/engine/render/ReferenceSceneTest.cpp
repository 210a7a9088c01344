// The reference scene rendered and compared with the stored pictures beside this file. Set
// MOTO_UPDATE_REFERENCE=1 to write the current rendering over them (then look at them before
// committing).
#include "RenderFixture.h"

using namespace rendertest;

namespace {

void CheckAgainstReference(const Image& actual, const std::string& file) {
    std::string reference = SourceDir() + "/tests/engine/render/" + file;
    ASSERT_FALSE(actual.empty()) << "the frame could not be captured";
    if (std::getenv("MOTO_UPDATE_REFERENCE")) {
        ASSERT_TRUE(SavePng(reference, actual)) << "cannot write " << reference;
        GTEST_SKIP() << "reference written to " << reference;
    }
    Image expected = LoadPng(reference);
    ASSERT_FALSE(expected.empty()) << "missing reference picture " << reference
                                   << " (run with MOTO_UPDATE_REFERENCE=1 to create it)";
    // Mesa versions round a little differently; a changed scene moves far more than this.
    Difference d = Compare(actual, expected);
    if (d.mean > 1.5 || d.badShare > 0.005) {
        std::string kept = TempPath(file);
        SavePng(kept, actual);
        ADD_FAILURE() << file << " differs from the reference: mean " << d.mean << " per channel, "
                      << d.badShare * 100 << "% of pixels far off; this run's picture is " << kept;
    }
}

}  // namespace

TEST_F(RenderTest, ReferenceSceneMatchesStoredPicture) {
    QualitySettings::SetQualityLevel(0);
    OpenWindow(480, 320);
    LogCapture log(true);
    auto scene = BuildReferenceScene();
    engine.Frame(1.0f / 60.0f);
    Image img = Capture();
    CheckAgainstReference(img, "reference_scene.png");
    EXPECT_GT(renderer().stats().shadowDrawCalls, 0);
    EXPECT_EQ(scene.label->missingGlyphCount(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Once everything has kept still its shadows come from the cached map: the same picture.
TEST_F(RenderTest, ReferenceSceneMatchesStoredPictureFromTheCachedShadowMap) {
    QualitySettings::SetQualityLevel(0);
    OpenWindow(480, 320);
    BuildReferenceScene();
    for (int i = 0; i < 12; ++i) engine.Frame(1.0f / 60.0f);
    Image img = Capture();
    EXPECT_FALSE(renderer().stats().staticShadowRedrawn);
    if (std::getenv("MOTO_UPDATE_REFERENCE")) GTEST_SKIP();
    CheckAgainstReference(img, "reference_scene.png");
}

// A phone has OpenGL ES 3.0: the renderer keeps to it, and draws the same picture there.
TEST_F(RenderTest, ReferenceSceneLooksTheSameOnOpenGlEs) {
    QualitySettings::SetQualityLevel(0);
    OpenWindow(480, 320, true);
    LogCapture log(true);
    BuildReferenceScene();
    engine.Frame(1.0f / 60.0f);
    Image img = Capture();
    if (std::getenv("MOTO_UPDATE_REFERENCE")) GTEST_SKIP();
    CheckAgainstReference(img, "reference_scene.png");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(RenderTest, FullSizeScreenshotOfTheSceneMatchesStoredPicture) {
    QualitySettings::SetQualityLevel(0);
    OpenWindow(1280, 720);
    BuildReferenceScene();
    CheckAgainstReference(Capture(), "scene_1280x720.png");
}
