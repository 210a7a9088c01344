#include <cstdio>
#include <thread>

#include "app/Run.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace app {

bool Platform::Start(Engine& e, const Options& o) {
    windowed_ = !o.headless;
    last_ = std::chrono::steady_clock::now();
    if (windowed_) {
        std::fprintf(stderr, "moto: this build has no window yet; run it with --headless\n");
        return false;
    }
    return true;
}

float Platform::NextFrameTime(Engine& e, const Options& o) {
    if (!windowed_) return o.frameDt;
    auto now = std::chrono::steady_clock::now();
    int fps = e.time.targetFrameRate;
    if (fps > 0) {
        auto budget = std::chrono::duration<double>(1.0 / fps);
        if (now - last_ < budget) {
            std::this_thread::sleep_for(budget - (now - last_));
            now = std::chrono::steady_clock::now();
        }
    }
    float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return dt;
}

void Platform::AfterFrame(Engine& e, const Options& o, double elapsed) {}

void Platform::Stop(Engine& e) {}

}  // namespace app
