// The window module: opening with no display, events, and screenshots (also through the game's
// --screenshot flag).
#include <sys/wait.h>

#include <cstdio>

#include "RenderFixture.h"

using namespace rendertest;

namespace {

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    // Empty when the variable was not set, which differs from being set to an empty string; the
    // destructor needs that difference to unset it again.
    std::optional<std::string> old;
    // A null value removes the variable. The old value is copied first, because setenv may
    // invalidate the pointer that getenv returned.
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

}  // namespace

TEST_F(RenderTest, OpensOnTheOffscreenDriverWhenTheDisplayCannotBeReached) {
    // A display that does not exist: the desktop driver fails and the window falls back.
    ScopedEnv display("DISPLAY", ":93");
    // Wayland is hidden too, and SDL_VIDEODRIVER is cleared because it would dictate the driver
    // instead of leaving the choice to the fallback.
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    OpenWindow(64, 48);
    EXPECT_EQ(window->videoDriver(), "offscreen");
    EXPECT_NE(window->glContext(), nullptr);
    window->Close();
    EXPECT_FALSE(window->isOpen());
    // A second window in the same process works as well.
    OpenWindow(32, 32);
}

TEST_F(RenderTest, SdlEventsReachListenersAndTheApplication) {
    OpenWindow(32, 32);
    // The quit flag is static and so outlives this test's engine; it is cleared here and again at
    // the end to keep tests independent.
    Application::ResetQuit();
    std::vector<Uint32> seen;
    window->sdlEvents().AddListener([&](const SDL_Event& e) { seen.push_back(e.type); });
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(window->sdlWindow());
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Pushing only queues the event. The next Frame delivers it, so the lost focus gets a frame of
    // its own before the gain is queued.
    SDL_PushEvent(&focus);
    engine.Frame(1.0f / 60.0f);
    EXPECT_FALSE(Application::isFocused());
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&focus);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    engine.Frame(1.0f / 60.0f);
    EXPECT_TRUE(Application::isFocused());
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_NE(std::find(seen.begin(), seen.end(), Uint32(SDL_QUIT)), seen.end());
    // At least two rather than exactly two, since the window system may send window events of its
    // own.
    EXPECT_GE(std::count(seen.begin(), seen.end(), Uint32(SDL_WINDOWEVENT)), 2);
    Application::ResetQuit();
}

TEST_F(RenderTest, AScreenshotThatCannotBeWrittenIsReportedAndTheGameGoesOn) {
    OpenWindow(32, 32);
    LogCapture log;
    window->RequestScreenshot("/nonexistent-folder/shot.png");
    engine.Frame(1.0f / 60.0f);
    EXPECT_TRUE(log.HasError("/nonexistent-folder/shot.png"));
    // A failed write also ends the request, so later frames do not try it again.
    EXPECT_FALSE(window->screenshotPending());
    EXPECT_FALSE(Capture().empty());
}

TEST(WindowModule, AScreenshotWithNoWindowIsRefusedWithAnError) {
    Engine engine;
    Engine::Scope scope(engine);
    LogCapture log;
    // The refusal comes at the request itself: no frame runs here, and nothing is left pending.
    engine.module<Window>().RequestScreenshot(rendertest::TempPath("never.png"));
    EXPECT_TRUE(log.HasError("no window"));
    EXPECT_FALSE(engine.module<Window>().screenshotPending());
}

TEST(GameExecutable, SavesTheScreenshotAtTheGivenTimeWithNoDisplay) {
    std::string shot = rendertest::TempPath("moto-shot.png");
    // The shot at 0.2 s falls before the run ends at 0.5 s. Errors are merged into the output so
    // that a failure message can show them.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + rendertest::BinDir() +
                      "/moto --size 320x200 --screenshot " + shot + " --at 0.2 --seconds 0.5 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // The output is read to its end first, so the program cannot block on a full pipe. pclose
    // gives a wait status, and WEXITSTATUS means something only when WIFEXITED holds.
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    Image img = rendertest::LoadPng(shot);
    EXPECT_EQ(img.width, 320) << out;
    EXPECT_EQ(img.height, 200);
    std::remove(shot.c_str());
}
