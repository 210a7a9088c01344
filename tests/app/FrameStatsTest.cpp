// Frame statistics: the figures over a run, the F3 overlay and the --stats lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/FrameStats.h"
#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

app::FrameSample Frame(double frameMs, double workMs, int draws = 0) {
    app::FrameSample s;
    s.frameMs = frameMs;
    s.workMs = workMs;
    s.drawCalls = draws;
    return s;
}

}  // namespace

TEST(FrameStats, SummariesTakeMedianAndSlowFramesFromTheRun) {
    // 19 frames of 20 ms and one of 100 ms: 1.0 s in all.
    std::vector<app::FrameSample> run(19, Frame(20, 12, 100));
    // The run lasts 19 × 20 + 100 = 480 ms, hence the 0.48 s below. The last frame differs in all
    // three figures, so a median, a maximum and a mean give different answers.
    run.push_back(Frame(100, 90, 300));
    app::FrameSummary s = app::Summarise(run);
    EXPECT_EQ(s.frames, 20);
    EXPECT_NEAR(s.seconds, 0.48, 1e-9);
    // The rate is frames over total time, about 41.7, and not the mean of the single frames'
    // rates, which would be (19 × 50 + 10) / 20 = 48.
    EXPECT_NEAR(s.fps, 20 / 0.48, 1e-6);
    EXPECT_DOUBLE_EQ(s.frameMsMedian, 20);
    EXPECT_DOUBLE_EQ(s.frameMsP95, 20);  // one slow frame in twenty is the 100th percentile
    EXPECT_DOUBLE_EQ(s.frameMsMax, 100);
    EXPECT_DOUBLE_EQ(s.workMsMedian, 12);
    // Draw calls are averaged, unlike the times: (19 × 100 + 300) / 20 = 110, where a median would
    // say 100.
    EXPECT_DOUBLE_EQ(s.drawCalls, 110);

    EXPECT_EQ(app::Summarise({}).frames, 0);  // nothing yet: zeros, not a division by zero
    EXPECT_EQ(app::Summarise({}).fps, 0);
}

TEST(FrameStats, F3ShowsAndHidesTheFiguresOverThePicture) {
    Engine engine;
    Engine::Scope scope(engine);
    auto& stats = engine.module<app::FrameStats>();
    GameObject* crate = GameObject::Create("Crate");
    crate->AddComponent<BoxCollider>();
    crate->AddComponent<Rigidbody>();
    GameObject::Create("Wall")->AddComponent<BoxCollider>();
    auto& input = engine.module<InputModule>();
    // The press and the release each get a frame of their own. Without the second frame the key
    // would not be seen up before the next call, which has to count as a new press.
    auto pressF3 = [&] {
        input.InjectKeyDown(KeyCode::F3);
        engine.Frame(1.0f / 60.0f);
        input.InjectKeyUp(KeyCode::F3);
        engine.Frame(1.0f / 60.0f);
    };
    engine.Frame(1.0f / 60.0f);
    EXPECT_FALSE(stats.overlayShown());
    EXPECT_EQ(GameObject::Find("FrameStatsText"), nullptr);  // nothing is made until asked for

    pressF3();
    ASSERT_TRUE(stats.overlayShown());
    GameObject* label = GameObject::Find("FrameStatsText");
    ASSERT_NE(label, nullptr);
    // This refers to the string inside the label, so it must be read before the second press takes
    // the label away.
    const std::string& text = label->GetComponent<ui::Text>()->text;
    EXPECT_NE(text.find(" ms ("), std::string::npos) << text;
    EXPECT_NE(text.find("chamadas de desenho"), std::string::npos) << text;
    EXPECT_NE(text.find("triângulos"), std::string::npos) << text;
    // The crate brings one body and one collider, the wall a collider without a body.
    EXPECT_NE(text.find("1 corpos, 2 colisores"), std::string::npos) << text;

    pressF3();
    EXPECT_FALSE(stats.overlayShown());
    EXPECT_EQ(GameObject::Find("FrameStatsText"), nullptr);  // hidden with its canvas
}

TEST(FrameStats, StatsPrintsOneLineASecondAndOneForTheRun) {
    // The built game, headless: every line is a JSON object with the documented fields.
    std::string cmd =
        std::string(MOTO_BIN_DIR) +
        "/moto --headless --scene TestTrack --prefs :memory: --seconds 1.5 --frame-dt 0.02 --stats"
        " 2>/dev/null";
    // The pipe carries standard output alone. Log lines on standard error are dropped, since one
    // of them among the JSON would fail the parse below.
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf;
    std::string out;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    // Reading stops at the end of the output, so this waits for the game to exit and checks that
    // it returned 0.
    ASSERT_EQ(pclose(p), 0) << out;
    std::istringstream lines(out);
    std::string line, last;
    int parsed = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // With exceptions off, bad input gives a discarded value, so the failure can show the
        // offending line.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "not JSON: " << line;
        for (const char* field : {"stats", "t", "frames", "fps", "frameMs", "frameMsP95", "workMs",
                                  "drawCalls", "triangles", "bodies", "colliders"})
            EXPECT_TRUE(j.contains(field)) << field << " missing in " << line;
        ++parsed;
        last = line;
    }
    ASSERT_GE(parsed, 1);
    auto run = nlohmann::json::parse(last);
    EXPECT_EQ(run["stats"], "run");
    // 1.5 / 0.02 is 75 frames; the bound leaves room for a few less.
    EXPECT_GE(run["frames"].get<int>(), 70);  // 1.5 s of 20 ms frames
    EXPECT_GT(run["bodies"].get<int>(), 0);   // the bike's bodies
}
