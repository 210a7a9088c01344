/*
 * Opens an SDL window with an OpenGL context, pumps its events at the start of a frame and swaps
 * its buffers at the end. Open tries a video driver and, within it, two context profiles; the
 * first pair that works fills window_, context_, driver_ and the drawable size, which Close
 * empties again. A screenshot request only stores a path, and the next Render reads the picture
 * just before the swap. BeginFrame and Render do nothing while window_ is null, so frames can run
 * with no window.
 */
#include "engine/render/Window.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/Gl.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

namespace {
// A variable that is set but empty counts as no display, just like one that is absent.
bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// With MOTO_GL_DEBUG=1 the driver's own messages about wrong calls reach the log.
void EnableGlDebugOutput() {
#ifndef __EMSCRIPTEN__
    // Debug output is core from GL 4.3 and an extension before that, so a 3.3 context without the
    // extension must not reach the calls below.
    if (!(epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug"))) return;
    glEnable(GL_DEBUG_OUTPUT);
    // Messages then arrive on the calling thread, inside the GL call that caused them, so a stack
    // trace in the callback leads to that call.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(
        [](GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
            if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
            if (type == GL_DEBUG_TYPE_ERROR)
                Debug::LogError(Str("GL: ", message));
            else
                Debug::Log(Str("GL: ", message));
        },
        nullptr);
#endif
}

// Override priority beats an SDL_VIDEODRIVER set by the user, which lets the second attempt leave
// a chosen driver that failed. SDL reads the hint when video starts, so this must come before
// SDL_InitSubSystem.
void UseOffscreenDriver() {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
}
}  // namespace

Window::Window(Engine& e) : Module(e) {}

Window::~Window() {
    Close();
}

bool Window::Open(const WindowOptions& options) {
    // An open window is kept as it is, and the new options are ignored.
    if (window_) return true;
    // With nothing to show a window on, go straight to the offscreen driver, unless the user
    // chose a driver.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!HasDisplay() && !(chosen && *chosen)) UseOffscreenDriver();

    std::string firstError;
    // The first attempt uses the default or chosen driver, the second the offscreen one.
    // firstError keeps the earliest reason, so the final log names what went wrong before the
    // fallback.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            firstError = firstError.empty() ? Str("SDL video does not start: ", SDL_GetError()) : firstError;
        } else {
            ownsVideo_ = true;
            // Set before the window is made, because CreateWindowAndContext reads it to decide
            // whether the display's size matters.
            driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            std::string error;
            if (CreateWindowAndContext(options, error)) break;
            if (firstError.empty()) firstError = Str("driver '", driver_, "': ", error);
            // SDL picks its driver when video starts, so video has to stop before the next attempt
            // can get another one.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            ownsVideo_ = false;
            if (driver_ == "offscreen") break;
        }
        if (attempt == 0) {
            Debug::Log(Str("Window: ", firstError, "; trying SDL's offscreen driver"));
            UseOffscreenDriver();
        }
    }
    if (!window_) {
        Debug::LogError(Str("Window: no window or GL context can be created (", firstError,
                            "). The offscreen driver needs EGL and Mesa (libegl-mesa0, libgl1-mesa-dri)."));
        driver_.clear();
        return false;
    }
    Debug::Log(Str("Window: ", width_, "x", height_, " on '", driver_, "', GL ",
                   reinterpret_cast<const char*>(glGetString(GL_VERSION)), ", ",
                   reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    return true;
}

// On success both handles are set and the context is current; on failure both are null and error
// holds the last reason.
bool Window::CreateWindowAndContext(const WindowOptions& options, std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int width = options.width, height = options.height;
    SDL_Rect usable{};
    // The offscreen driver's "display" is no screen anyone looks at: its size means nothing.
    if (!options.fullscreen && driver_ != "offscreen" && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        usable.w > 0 && usable.h > 0 && (width > usable.w || height > usable.h)) {
        if (options.fitDisplay) {
            // The smaller ratio keeps the shape and fits both sides: 2560x1440 on a usable
            // 1280x900 gives min(0.5, 0.625) = 0.5, so 1280x720.
            const double scale =
                std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
            width = std::max(64, static_cast<int>(width * scale));
            height = std::max(64, static_cast<int>(height * scale));
            Debug::Log(Str("Window: ", options.width, "x", options.height, " does not fit the display's ",
                           usable.w, "x", usable.h, "; opening ", width, "x", height));
        } else {
            Debug::LogWarning(Str("Window: ", width, "x", height, " is larger than the display's ", usable.w,
                                  "x", usable.h,
                                  "; the frame is drawn whole, but the display shows only part of it"));
        }
    }
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Desktop GL 3.3 core first; GLES 3.0 where that is all there is (phones, some embedded GPUs).
    struct Profile {
        int mask, major, minor;
    };
    const Profile profiles[2] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    const char* gles = std::getenv("MOTO_GLES");
    bool esFirst = options.preferGles || (gles && std::strcmp(gles, "1") == 0);
#ifdef __EMSCRIPTEN__
    esFirst = true;  // a browser gives WebGL2, which is GLES 3.0
#endif
    for (int i = 0; i < 2; ++i) {
        // With esFirst the order flips: i = 0 takes entry 1 (ES) and i = 1 takes entry 0 (core).
        const Profile& p = profiles[esFirst ? 1 - i : i];
        // SDL uses these attributes when it creates the window as well as the context, so they are
        // set first and the window is made anew for each profile.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        // A failed window ends the attempt at once; only a failed context moves on to the other
        // profile.
        if (!window_) {
            error = Str("window: ", SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) break;
        error = Str("GL context: ", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) return false;
    SDL_GL_MakeCurrent(window_, context_);
    if (const char* debug = std::getenv("MOTO_GL_DEBUG"); debug && std::strcmp(debug, "1") == 0)
        EnableGlDebugOutput();
    // The swap interval applies to the current context, so this has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // The size is in pixels, which on a high-density display can exceed the size asked for:
    // 1280x720 at a scale of 2 gives 2560x1440.
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    gl::ContextCreated();
    return true;
}

// Releases in reverse order of creation: context, window, video. Each step tests and resets its
// own member, so a repeated call, such as the destructor's after an explicit Close, releases
// nothing twice.
void Window::Close() {
    if (context_) {
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        gl::ContextDestroyed();
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (ownsVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo_ = false;
    }
    driver_.clear();
    width_ = height_ = 0;
}

void Window::BeginFrame() {
    if (!window_) return;
    PollEvents();
    // With no scene renderer nothing else clears the frame the interface draws on.
    if (!engine().findModule<SceneRenderer>()) {
        // glClear writes to whatever framebuffer is bound, so the window's own is bound first.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width_, height_);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void Window::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Closing the last window normally makes SDL send SDL_QUIT after the close event, so one
        // click can call Application::Quit twice.
        if (e.type == SDL_QUIT) Application::Quit();
        if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Application::SetFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Application::SetFocus(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    // The event carries the size in window units, so the pixel size is asked for
                    // again.
                    SDL_GL_GetDrawableSize(window_, &width_, &height_);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    Application::Quit();
                    break;
                default:
                    break;
            }
        }
        // Listeners get every event, handled above or not, and after a resize they already see the
        // new size.
        sdlEvents_.Invoke(e);
    }
}

void Window::RequestScreenshot(std::string path) {
    if (path.empty()) {
        Debug::LogError("Window: a screenshot needs a file name");
        return;
    }
    if (!window_) {
        Debug::LogError(Str("Window: no screenshot '", path, "' can be taken while no window is open"));
        return;
    }
    // One path is held: a second request before the next Render replaces the first.
    screenshotPath_ = std::move(path);
}

void Window::Render() {
    if (!window_) return;
    // Must come before the swap, after which the back buffer's contents are undefined.
    if (!screenshotPath_.empty()) TakeScreenshot();
    SDL_GL_SwapWindow(window_);
}

void Window::TakeScreenshot() {
    std::string path = std::move(screenshotPath_);
    // A moved-from string has unspecified contents, so it is cleared to stop the next Render
    // taking the picture again. The request is spent even if writing fails.
    screenshotPath_.clear();
    int w = width_, h = height_;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's first row is the bottom one; PNG starts at the top. Alpha is dropped: the window is opaque.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // With 720 rows, y = 0 reads GL row 719 and y = 719 reads row 0.
        const uint8_t* src = &rgba[static_cast<size_t>(h - 1 - y) * w * 4];
        uint8_t* dst = &rgb[static_cast<size_t>(y) * w * 3];
        for (int x = 0; x < w; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
    }
    if (!stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3)) {
        Debug::LogError(Str("Window: the screenshot cannot be written to '", path, "'"));
        return;
    }
    Debug::Log(Str("Window: screenshot saved to '", path, "'"));
}

}  // namespace engine
