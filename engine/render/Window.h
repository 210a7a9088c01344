#pragma once
// The game window and its OpenGL context, as an engine module.
//
//   auto& window = engine.module<engine::Window>();
//   if (!window.Open({1280, 720, "moto"})) return 1;   // logs why it failed
//   window.sdlEvents().AddListener([&](const SDL_Event& e) { engine::FeedSdlEvent(engine, e); });
//   while (!engine::Application::quitRequested()) engine.Frame(dt);
//
// With no display (no DISPLAY or WAYLAND_DISPLAY, or the desktop drivers fail to start) the window
// opens on SDL's "offscreen" driver, which renders through EGL into an invisible surface: the game,
// screenshots and tests work the same on a machine without a screen.
//
// Frame hooks, all at order 1000 (after every other module):
// - BeginFrame polls SDL's events and fires sdlEvents() for each one; SDL_QUIT asks the application
//   to quit, focus gained and lost reach Application::SetFocus. Modules that clear per-frame input
//   state in their own BeginFrame (lower order) therefore clear it before this frame's events.
// - Render runs after the scene renderer (order 0) and the interface (order 100): it saves a
//   requested screenshot of the finished frame, then swaps buffers.
#include <SDL2/SDL.h>

#include <string>

#include "engine/core/Engine.h"

namespace engine {

struct WindowOptions {
    int width = 1280;  // px, requested size of the drawable area
    int height = 720;  // px
    std::string title = "moto";
    bool resizable = true;
    bool vsync = true;        // wait for the display's refresh when swapping (ignored offscreen)
    bool hidden = false;      // create the window without showing it (tests that need a real X window)
    bool preferGles = false;  // ask for OpenGL ES 3.0 first, as a phone does (also MOTO_GLES=1)
    bool fullscreen = false;  // the whole display at its own size (width and height are ignored)
    // Shrink the requested size, keeping its shape, when the display's usable area is smaller.
    // Off, a size larger than the display is kept (with a warning): the frame is drawn and saved
    // whole even where the display cannot show it.
    bool fitDisplay = false;
};

class Window : public Module {
public:
    explicit Window(Engine& e);
    ~Window() override;

    // Creates the window and an OpenGL 3.3 core context (made current). False, with the reason in
    // the error log, when neither a desktop driver nor the offscreen driver can give one.
    bool Open(const WindowOptions& options);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    SDL_Window* sdlWindow() const { return window_; }
    SDL_GLContext glContext() const { return context_; }
    // Size of the drawable area in pixels (differs from the window size on high-density screens).
    int width() const { return width_; }
    int height() const { return height_; }
    // The SDL video driver in use ("x11", "wayland", "offscreen", ...); empty while closed.
    const std::string& videoDriver() const { return driver_; }

    // Fired for every SDL event polled at the start of a frame.
    Event<const SDL_Event&>& sdlEvents() { return sdlEvents_; }

    // Saves the next finished frame as a PNG at `path` (top row first), before it is swapped.
    // Failures to write are logged as errors; the game goes on.
    void RequestScreenshot(std::string path);
    bool screenshotPending() const { return !screenshotPath_.empty(); }

    int order() const override { return 1000; }
    void BeginFrame() override;
    void Render() override;

private:
    bool CreateWindowAndContext(const WindowOptions& options, std::string& error);
    void PollEvents();
    void TakeScreenshot();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::string driver_;
    bool ownsVideo_ = false;  // this window initialised SDL's video subsystem
    Event<const SDL_Event&> sdlEvents_;
    std::string screenshotPath_;
};

}  // namespace engine
