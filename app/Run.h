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

}  // namespace app
