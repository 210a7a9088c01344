/*
 * Keeps the process-wide state for quitting, focus and headless running, passes the frame rate on
 * to the current engine, and hands web addresses to the browser or an outside program. The flags
 * are plain globals shared by the engines of the process; a quit request stays set until ResetQuit
 * clears it.
 */
#include "engine/core/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Engine.h"

extern char** environ;

namespace engine {
namespace {
bool g_quit = false;
bool g_focused = true;
bool g_headless = false;
Event<bool> g_focusChanged;
}  // namespace

void Application::Quit() { g_quit = true; }
bool Application::quitRequested() { return g_quit; }
void Application::ResetQuit() { g_quit = false; }
bool Application::isFocused() { return g_focused; }
bool Application::isHeadless() { return g_headless; }
void Application::setHeadless(bool h) { g_headless = h; }
Event<bool>& Application::focusChanged() { return g_focusChanged; }
std::string Application::version() { return "1.0"; }

int Application::targetFrameRate() {
    Engine* e = Engine::currentOrNull();
    return e ? e->time.targetFrameRate : -1;
}
void Application::setTargetFrameRate(int fps) {
    if (Engine* e = Engine::currentOrNull()) e->time.targetFrameRate = fps;
}

// The flag changes before the listeners and then the engine's behaviours are told, so they read
// the new state; a repeated value returns early.
void Application::SetFocus(bool focused) {
    if (g_focused == focused) return;
    g_focused = focused;
    g_focusChanged.Invoke(focused);
    if (Engine* e = Engine::currentOrNull()) e->BroadcastFocus(focused);
}

bool Application::OpenURL(const std::string& url) {
    auto startsWith = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(startsWith("https://") || startsWith("http://") || startsWith("mailto:"))) {
        Debug::LogError("OpenURL refused an address that is not http, https or mailto: " + url);
        return false;
    }
    // As unsigned char, UTF-8 bytes above 0x7F are not mistaken for negative values below 0x20.
    for (unsigned char ch : url) {
        if (ch < 0x20 || ch == 0x7F) {
            Debug::LogError("OpenURL refused an address with control characters");
            return false;
        }
    }
#ifdef __EMSCRIPTEN__
    // In a page the browser opens it, in a new tab that cannot reach back into the game's page.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer'); }, url.c_str());
    return true;
#endif
    const char* opener = std::getenv("MOTO_URL_OPENER");
    std::string program = opener && *opener ? opener : "xdg-open";
    // The address is one argument of the opener: no shell ever sees it.
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Debug::LogError("OpenURL could not start " + program);
        return false;
    }
    // Reap the opener without blocking the frame for long: openers return at once.
    int status = 0;
    waitpid(pid, &status, 0);
    // An opener that started but was killed by a signal or returned an error code still gives
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace engine
