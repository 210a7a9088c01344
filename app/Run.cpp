/*
 * Sets up the engine, runs its frames and turns the outcome into a process exit code. On the
 * desktop, Run calls PrepareRun, then Platform::Start, then either turns RunLoop::Step until it
 * returns false or hands the frames to RunControlled; both ways end in RunLoop::Finish. The run's
 * time limit is checked against the sum of the frame lengths from Platform::NextFrameTime, not
 * against engine time. Exit code 2 means an input could not be used, 1 a window or recording
 * failure, 3 a failed script.
 */
#include "app/Run.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Control.h"
#include "app/FrameStats.h"
#include "app/Harness.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiDump.h"

using namespace engine;

namespace app {
namespace {

// Resolves --scene to a registered build index; -1 with a message when there is no such scene.
int FirstScene(Engine& e, const std::string& wanted) {
    if (e.scenes().empty()) {
        if (!wanted.empty()) std::fprintf(stderr, "moto: no scene '%s': this build has no scenes\n", wanted.c_str());
        // -2 lets PrepareRun go on without loading a scene: none was asked for, so it is not an
        // error.
        return wanted.empty() ? -2 : -1;
    }
    if (wanted.empty()) {
        // The launch scene, or the lowest registered one in builds without it.
        int lowest = e.scenes().front().buildIndex;
        for (auto& s : e.scenes()) lowest = std::min(lowest, s.buildIndex);
        return lowest;
    }
    int index = -1;
    auto r = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
    // Only text that is a number to its last character counts as a build index: "3" is looked up
    // by index, "3a" by name. A number too large for int also goes to the names.
    if (r.ec == std::errc() && r.ptr == wanted.data() + wanted.size()) {
        for (auto& s : e.scenes())
            if (s.buildIndex == index) return index;
    } else {
        for (auto& s : e.scenes())
            if (s.name == wanted) return s.buildIndex;
    }
    std::string known;
    for (auto& s : e.scenes()) known += " " + std::to_string(s.buildIndex) + " (" + s.name + ")";
    std::fprintf(stderr, "moto: no scene '%s'; scenes are:%s\n", wanted.c_str(), known.c_str());
    return -1;
}

#ifndef __EMSCRIPTEN__
// Lockstep control (not in the page, which the browser's frames drive): one step a line, one
// report line after each; the end of input ends the run. A bad line is answered with an error line (and logged) and runs no frames.
void RunControlled(Engine& engine, Platform& platform, const Options& o, std::istream& in) {
    ControlHolds holds;
    std::string line;
    double elapsed = 0;
    // Quit is tested before the read, so a run that has quit does not block waiting for another
    // line.
    while (!Application::quitRequested() && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string error;
        std::optional<ControlStep> step = ParseControlStep(line, error);
        if (step && !holds.Apply(*step, error)) step.reset();
        if (!step) {
            Debug::LogError(Str("control: ", error));
            std::printf("%s\n", nlohmann::json{{"error", error}}.dump().c_str());
            // Output to a pipe is buffered; without the flush, a program that waits for this reply
            // before sending its next step would wait forever.
            std::fflush(stdout);
            continue;
        }
        for (int i = 0; i < step->frames && !Application::quitRequested(); ++i) {
            float dt = platform.NextFrameTime(engine, o);
            engine.Frame(dt);
            elapsed += dt;
            // Reaching the limit cuts the step short, but its report line is still printed; the
            // same test after the report ends the run.
            if (o.seconds && elapsed + 1e-9 >= *o.seconds) break;
        }
        std::string report = Harness::ReportLine(engine.time.time);
        if (report.empty()) report = nlohmann::json{{"t", engine.time.time}}.dump();
        std::printf("%s\n", report.c_str());
        std::fflush(stdout);
        if (o.seconds && elapsed + 1e-9 >= *o.seconds) break;
    }
    holds.ReleaseAll();
}
#endif

}  // namespace

int PrepareRun(Engine& engine, const Options& o) {
    if (!o.scriptPath.empty()) {
        std::error_code ec;
        std::ifstream in;
        // Some platforms let a directory be opened as a stream, which would then read as an empty
        // script. The error_code form keeps a bad path from throwing.
        if (std::filesystem::is_regular_file(o.scriptPath, ec)) in.open(o.scriptPath);
        if (!in.is_open() || !in) {
            std::fprintf(stderr, "moto: cannot read the script %s\n", o.scriptPath.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto events = ParseScript(text.str(), error);
        if (!events) {
            std::fprintf(stderr, "moto: %s: %s\n", o.scriptPath.c_str(), error.c_str());
            return 2;
        }
        engine.module<Harness>().SetScript(std::move(*events));
    }
    if (!o.reportPath.empty()) {
        std::string error;
        if (!engine.module<Harness>().OpenReport(o.reportPath, o.reportEvery, o.reportPeerVars, error)) {
            std::fprintf(stderr, "moto: %s\n", error.c_str());
            return 2;
        }
    }
    if (!o.recordAudioPath.empty()) engine.module<AudioModule>().StartRecording(o.recordAudioPath);
    // Created before the first scene so that F3 works from the first frame.
    FrameStats& stats = engine.module<FrameStats>();
    if (o.stats) stats.EnablePrinting();
    RegisterScenes(engine);
    // The layout size before the first scene builds (a window reports its own size once open).
    auto& input = engine.module<InputModule>();
    input.SetScreenSize(o.width, o.height);
    if (o.headless) Screen::SetHeadlessSize(o.width, o.height);
    // The insets go in as left, bottom, right, top, while Options lists them as left, top, right,
    // bottom.
    input.SetSafeInsets({o.safeLeft, o.safeBottom, o.safeRight, o.safeTop});
    int first = FirstScene(engine, o.scene);
    if (first == -1) return 2;
    if (first >= 0) engine.LoadSceneNow(first);
    return 0;
}

bool RunLoop::Step() {
    if (Application::quitRequested()) return false;
    float dt = platform.NextFrameTime(engine, options);
    engine.Frame(dt);
    elapsed += dt;
    // --dump-ui: the widgets shown after the frame that reaches --at.
    if (options.dumpUiAt && !uiDumped && elapsed + 1e-9 >= *options.dumpUiAt) {
        uiDumped = true;
        ui::DumpUi(options.dumpUiPath);
    }
    // Tested after the dump, so a dump due at the very end is still written. With frames of 1/60 s
    // and a limit of 0.5, the 30th frame returns false; the 1e-9 absorbs rounding in the sum.
    if (options.seconds && elapsed + 1e-9 >= *options.seconds) return false;
    return !Application::quitRequested();
}

// The quit is broadcast while the recording and the window are still open, and the recording is
// closed before the platform stops. A script failure outranks a failed recording: 3 is returned
// even when both happened.
int RunLoop::Finish() {
    engine.BroadcastQuit();
    engine.module<FrameStats>().Finish();
    bool recorded = options.recordAudioPath.empty() || engine.module<AudioModule>().StopRecording();
    platform.Stop(engine);
    if (engine.module<Harness>().scriptFailed()) return 3;
    return recorded ? 0 : 1;
}

#ifndef __EMSCRIPTEN__
int Run(const Options& o) {
    Engine engine;
    Engine::Scope scope(engine);
    if (int code = PrepareRun(engine, o)) return code;
    RunLoop loop{engine, o};
    if (!loop.platform.Start(engine, o)) return 1;
    if (!o.controlPath.empty()) {
        std::ifstream file;
        if (o.controlPath != "-") {
            file.open(o.controlPath);
            if (!file) {
                std::fprintf(stderr, "moto: cannot read the control steps %s\n", o.controlPath.c_str());
                // The platform has already started and Finish is not reached from here, so this
                // exit stops it itself.
                loop.platform.Stop(engine);
                return 2;
            }
        }
        RunControlled(engine, loop.platform, o, o.controlPath == "-" ? std::cin : file);
        return loop.Finish();
    }
    while (loop.Step()) {
    }
    return loop.Finish();
}
#endif

}  // namespace app
