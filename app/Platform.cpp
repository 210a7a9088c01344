#include <cstdio>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "app/Run.h"
#include "engine/core/Engine.h"
#include "engine/input/SdlInput.h"
#include "engine/render/Window.h"

using namespace engine;

namespace app {

bool Platform::Start(Engine& e, const Options& o) {
    windowed_ = !o.headless;
    last_ = std::chrono::steady_clock::now();
    if (windowed_) {
        // With no display the window opens on SDL's offscreen driver and still draws and saves
        // screenshots.
        engine::WindowOptions w;
        w.width = o.width;
        w.height = o.height;
        w.fullscreen = o.fullscreen;
        w.fitDisplay = !o.windowGiven;
        w.title = "moto";
        Window& window = e.module<Window>();
        if (!window.Open(w)) {
            std::fprintf(stderr,
                         "moto: no window can be opened (see the log above); --headless runs without one\n");
            return false;
        }
        // Keyboard, mouse, touch and focus reach the input module through the window's events.
        window.sdlEvents().AddListener([&e](const SDL_Event& ev) { FeedSdlEvent(e, ev); });
        StartSdlGamepads();
    } else if (o.screenshotAt) {
        std::fprintf(
            stderr,
            "moto: --screenshot needs the window, which --headless leaves out; no screenshot is taken\n");
        screenshotDone_ = true;
    }
    return true;
}

float Platform::NextFrameTime(Engine& e, const Options& o) {
    float dt = WaitForFrame(e, o);
    // The frame that reaches --at is the one saved: ask before it is drawn.
    if (!screenshotDone_ && o.screenshotAt && elapsed_ + dt + 1e-9 >= *o.screenshotAt) {
        if (Window* w = e.findModule<Window>()) w->RequestScreenshot(o.screenshotPath);
        screenshotDone_ = true;
    }
    elapsed_ += dt;
    return dt;
}

float Platform::WaitForFrame(Engine& e, const Options& o) {
    if (!windowed_) {
#ifndef __EMSCRIPTEN__
        // (A page is always windowed: the browser paces its frames.)
        if (o.realtime) {
            // Frame n starts no earlier than n fixed frame times after the first.
            if (paceStart_ == std::chrono::steady_clock::time_point{})
                paceStart_ = std::chrono::steady_clock::now();
            ++pacedFrames_;
            auto due = paceStart_ +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(pacedFrames_ * static_cast<double>(o.frameDt)));
            std::this_thread::sleep_until(due);
        }
#endif
        return o.frameDt;
    }
    auto now = std::chrono::steady_clock::now();
    // Without a frame rate of its own the game runs at the 60 frames a phone's display gives.
    int fps = e.time.targetFrameRate > 0 ? e.time.targetFrameRate : 60;
#ifdef __EMSCRIPTEN__
    // The browser calls each frame at its display's pace; a page never sleeps.
    (void)fps;
#else
    {
        auto budget = std::chrono::duration<double>(1.0 / fps);
        if (now - last_ < budget) {
            std::this_thread::sleep_for(budget - (now - last_));
            now = std::chrono::steady_clock::now();
        }
    }
#endif
    float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return dt;
}

void Platform::Stop(Engine& e) {
    if (windowed_) StopSdlGamepads();
    if (Window* w = e.findModule<Window>()) w->Close();
}

}  // namespace app
