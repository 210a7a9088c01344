/*
 * Times each frame and gathers its render and physics counts, for JSON lines and for an on-screen
 * overlay. A frame's figures come in two steps: EndFrame fills pending_ with the counts and the
 * work time, and the next BeginFrame adds the start-to-start interval and publishes the result as
 * last_. Readers therefore see the frame before the current one. While printing, each published
 * sample also goes into second_ and run_, which Summarise and SummaryJson turn into the periodic
 * lines and the closing one. AfterLateUpdate handles F3 and redraws the overlay from last_.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/input/InputModule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/UiFactory.h"

using namespace engine;

namespace app {
namespace {

// Nearest-rank percentile without interpolation; v is a copy because it gets sorted. Five values
// at p 0.5 give ceil(2.5) - 1 = 2, the middle one; four values give index 1, the lower of the two
// middle ones.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nothing is subtracted at p = 0, since the unsigned index would wrap below zero.
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - (p > 0 ? 1 : 0);
    return v[std::min(i, v.size() - 1)];
}

std::string Fixed(double v, int decimals) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << v;
    return s.str();
}

constexpr double kOverlayRefreshSeconds = 0.25;  // s: the figures change often enough to read

}  // namespace

FrameSummary Summarise(const std::vector<FrameSample>& samples) {
    FrameSummary s;
    s.frames = static_cast<int>(samples.size());
    // An empty list gives all zeros; the divisions by s.frames, max_element and back() below rely
    // on at least one sample.
    if (samples.empty()) return s;
    std::vector<double> frame, work;
    double draws = 0, tris = 0;
    for (const FrameSample& f : samples) {
        frame.push_back(f.frameMs);
        work.push_back(f.workMs);
        s.seconds += f.frameMs / 1000.0;
        draws += f.drawCalls;
        tris += f.triangles;
    }
    // Frames over total time, not the mean of per-frame rates: frames of 10 and 30 ms give 2 /
    // 0.04 = 50, where averaging 100 and 33.3 would give 66.7.
    s.fps = s.seconds > 0 ? s.frames / s.seconds : 0;
    s.frameMsMedian = Percentile(frame, 0.5);
    s.frameMsP95 = Percentile(frame, 0.95);
    s.frameMsMax = *std::max_element(frame.begin(), frame.end());
    s.workMsMedian = Percentile(work, 0.5);
    s.drawCalls = draws / s.frames;
    s.triangles = tris / s.frames;
    s.bodies = samples.back().bodies;
    s.colliders = samples.back().colliders;
    return s;
}

// Built by hand without escaping, which holds as long as the values are numbers and the two fixed
// words.
std::string SummaryJson(const FrameSummary& s, double t, bool final) {
    std::ostringstream o;
    o << "{\"stats\":\"" << (final ? "run" : "second") << "\",\"t\":" << Fixed(t, 2)
      << ",\"frames\":" << s.frames << ",\"fps\":" << Fixed(s.fps, 1)
      << ",\"frameMs\":" << Fixed(s.frameMsMedian, 2) << ",\"frameMsP95\":" << Fixed(s.frameMsP95, 2)
      << ",\"frameMsMax\":" << Fixed(s.frameMsMax, 2) << ",\"workMs\":" << Fixed(s.workMsMedian, 2)
      << ",\"drawCalls\":" << Fixed(s.drawCalls, 1) << ",\"triangles\":" << std::lround(s.triangles)
      << ",\"bodies\":" << s.bodies << ",\"colliders\":" << s.colliders << "}";
    return o.str();
}

FrameStats::~FrameStats() = default;

void FrameStats::EnablePrinting(FILE* out) {
    out_ = out ? out : stdout;
    printing_ = true;
}

void FrameStats::BeginFrame() {
    Clock::time_point now = Clock::now();
    // The first call has no earlier start to measure from, so it just sets the clock going.
    if (started_) {
        double interval = std::chrono::duration<double, std::milli>(now - frameStart_).count();
        sinceFirst_ += interval / 1000.0;
        if (pendingValid_) {
            pending_.frameMs = interval;
            last_ = pending_;
            if (printing_) {
                run_.push_back(last_);
                second_.push_back(last_);
                // Checked at frame starts, so a line covers one second or slightly more: with 300
                // ms frames the first comes at 1.2 s with four frames, and the next second counts
                // from there.
                if (sinceFirst_ - secondStarted_ >= 1.0) {
                    std::fprintf(out_, "%s\n", SummaryJson(Summarise(second_), sinceFirst_, false).c_str());
                    std::fflush(out_);
                    second_.clear();
                    secondStarted_ = sinceFirst_;
                }
            }
        }
    }
    started_ = true;
    frameStart_ = now;
    // Keeps a sample from being published twice if no EndFrame comes before the next BeginFrame.
    pendingValid_ = false;
}

void FrameStats::AfterLateUpdate() {
    if (engine().module<InputModule>().GetKeyDown(KeyCode::F3)) SetOverlayShown(!overlayShown_);
    if (overlayShown_ && sinceFirst_ - overlayRefresh_ >= kOverlayRefreshSeconds) {
        overlayRefresh_ = sinceFirst_;
        ShowOverlayText();
    }
}

void FrameStats::EndFrame() {
    pending_ = {};
    Sample(pending_);
    // Read after Sample, so the cost of counting is part of the work time.
    pending_.workMs = std::chrono::duration<double, std::milli>(Clock::now() - frameStart_).count();
    pendingValid_ = true;
}

void FrameStats::Sample(FrameSample& s) const {
    if (const SceneRenderer* r = engine().findModule<SceneRenderer>()) {
        s.drawCalls = r->stats().drawCalls;
        s.shadowDrawCalls = r->stats().shadowDrawCalls;
        s.triangles = r->stats().triangles;
    }
    // Only while someone looks: the counts walk the component lists of two kinds.
    if (printing_ || overlayShown_) {
        s.bodies = static_cast<int>(engine().FindObjectsOfType<Rigidbody>().size());
        s.colliders = static_cast<int>(engine().FindObjectsOfType<Collider>().size());
    }
}

// Covers the frames published by BeginFrame; a frame whose successor has not started is still in
// pending_ and is left out.
void FrameStats::Finish() {
    if (!printing_) return;
    std::fprintf(out_, "%s\n", SummaryJson(Summarise(run_), sinceFirst_, true).c_str());
    std::fflush(out_);
}

std::string FrameStats::OverlayText() const {
    const FrameSample& s = last_;
    double fps = s.frameMs > 0 ? 1000.0 / s.frameMs : 0;
    return Fixed(s.frameMs, 1) + " ms (" + Fixed(fps, 0) + " fps), quadro " + Fixed(s.workMs, 1) + " ms\n" +
           std::to_string(s.drawCalls) + " chamadas de desenho (" + std::to_string(s.shadowDrawCalls) +
           " de sombra)\n" + std::to_string(s.triangles) + " triângulos\n" + std::to_string(s.bodies) +
           " corpos, " + std::to_string(s.colliders) + " colisores";
}

// Builds the widgets on first showing and afterwards just switches the canvas on or off.
void FrameStats::SetOverlayShown(bool shown) {
    overlayShown_ = shown;
    if (shown && !overlay_) {
        ui::Canvas* canvas = ui::CreateCanvas("FrameStats");
        canvas->sortingOrder = 10000;  // above every screen
        DontDestroyOnLoad(canvas->gameObject());
        Transform* area = ui::CreateSafeArea(canvas);
        // A dark backing so the figures read over the minimap and bright skies.
        ui::Image* back = ui::CreateImage(area, "FrameStatsBack", Color(0, 0, 0, 0.6f));
        back->interactable = false;
        back->rectTransform()->Place({0, 1}, {470, 112}, {4, -4});
        ui::Text* text = ui::CreateText(back->transform(), "FrameStatsText", "", 20);
        text->alignment = ui::TextAlign::Left;
        text->interactable = false;
        text->rectTransform()->Stretch(10, 4, 6, 4);
        overlay_ = text;
        overlayCanvas_ = canvas;
    }
    if (overlayCanvas_) {
        overlayCanvas_->gameObject()->SetActive(shown);
        if (shown) ShowOverlayText();
    }
}

// Sample leaves frameMs and workMs alone, so filling in the counts keeps the measured times of
// last_.
void FrameStats::ShowOverlayText() {
    if (!overlay_) return;
    // The counts are taken only while the overlay shows; fill them in for the first picture.
    if (last_.bodies == 0 && last_.colliders == 0) Sample(last_);
    overlay_->text = OverlayText();
}

}  // namespace app
