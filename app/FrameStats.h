#pragma once
// Frame statistics of the running game: frame time, frames per second, draw calls, triangles and
// physics bodies. F3 shows and hides them in a corner of the screen; `--stats` also prints them as
// JSON lines on standard output, one a second of real time and a summary when the run ends.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::ui {
class Canvas;
class Text;
}  // namespace engine::ui

namespace app {

// One frame's figures.
struct FrameSample {
    double frameMs = 0;  // ms from this frame's start to the next one's (what the player waits)
    double workMs = 0;   // ms the frame itself took, its wait for the frame rate left out
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    int triangles = 0;
    int bodies = 0;     // rigid bodies in the physics world
    int colliders = 0;  // colliders, static ones included
};

// Figures over a stretch of frames.
struct FrameSummary {
    int frames = 0;
    double seconds = 0;  // s of real time covered
    double fps = 0;      // frames / seconds
    double frameMsMedian = 0, frameMsP95 = 0, frameMsMax = 0;
    double workMsMedian = 0;
    double drawCalls = 0, triangles = 0;  // per frame, mean
    int bodies = 0, colliders = 0;        // at the last frame
};
FrameSummary Summarise(const std::vector<FrameSample>& samples);
// One JSON object without a line end.
std::string SummaryJson(const FrameSummary& s, double t, bool final);

class FrameStats final : public engine::Module {
public:
    explicit FrameStats(engine::Engine& e) : Module(e) {}
    ~FrameStats() override;
    int order() const override { return -1000; }  // the frame's start, before input and physics
    void BeginFrame() override;
    void AfterLateUpdate() override;
    void EndFrame() override;

    // `--stats`: print to `out` (standard output when null) once a second and at Finish.
    void EnablePrinting(FILE* out = nullptr);
    // Prints the summary of the whole run (when printing).
    void Finish();

    // The overlay (F3).
    bool overlayShown() const { return overlayShown_; }
    void SetOverlayShown(bool shown);
    // The text the overlay shows (also while hidden).
    std::string OverlayText() const;

    const FrameSample& last() const { return last_; }
    const std::vector<FrameSample>& run() const { return run_; }

private:
    void Sample(FrameSample& s) const;
    void ShowOverlayText();

    using Clock = std::chrono::steady_clock;
    bool started_ = false;
    Clock::time_point frameStart_, previousStart_;
    FrameSample pending_;  // this frame's figures, finished when the next frame starts
    bool pendingValid_ = false;
    FrameSample last_;
    std::vector<FrameSample> run_;     // every frame of the run (printing only)
    std::vector<FrameSample> second_;  // frames since the last printed line
    double secondStarted_ = 0;         // s since the first frame
    double sinceFirst_ = 0;
    FILE* out_ = nullptr;
    bool printing_ = false;
    bool overlayShown_ = false;
    engine::Ref<engine::ui::Canvas> overlayCanvas_;
    engine::Ref<engine::ui::Text> overlay_;
    double overlayRefresh_ = 0;  // s since the first frame when the overlay text was last written
};

}  // namespace app
