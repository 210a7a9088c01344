#pragma once
#include <chrono>

#include "app/Options.h"

namespace engine {
class Engine;
}

namespace app {

// Creates the engine, loads the first scene and runs frames until quit or --seconds; returns the
// process exit code.
int Run(const Options& options);

// Sets the engine up for a run: script, report, audio recording, scenes and the first scene.
// 0 when ready, else the exit code (the reason is printed).
int PrepareRun(engine::Engine& e, const Options& options);

// Registers every scene of the game with the engine.
void RegisterScenes(engine::Engine& e);

// What sits around the frame loop: the window and real time, or nothing and a fixed frame time.
class Platform {
public:
    bool Start(engine::Engine& e, const Options& o);
    float NextFrameTime(engine::Engine& e, const Options& o);
    void Stop(engine::Engine& e);

private:
    float WaitForFrame(engine::Engine& e, const Options& o);
    bool windowed_ = false;
    double elapsed_ = 0;  // s of frame time handed out
    bool screenshotDone_ = false;
    bool dumpUiDone_ = false;
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::time_point paceStart_;  // --realtime: when the first frame began
    long long pacedFrames_ = 0;
};

// The frame loop, one turn at a time: the desktop turns it in a loop, the browser once per
// animation frame.
struct RunLoop {
    engine::Engine& engine;
    const Options& options;
    Platform platform;
    double elapsed = 0;  // s of frame time run
    bool uiDumped = false;

    // Runs one frame; false once the run is over (quit, or --seconds reached).
    bool Step();
    // Ends the run; returns the exit code.
    int Finish();
};

}  // namespace app
