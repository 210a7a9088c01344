#pragma once
// The running application: quitting, focus, and opening web addresses.
#include <string>

#include "engine/core/Event.h"

namespace engine {

struct Application {
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();
    // Opens `url` with the desktop's opener (xdg-open, or the program named by MOTO_URL_OPENER),
    // passed as one argument, never through a shell. Only http, https and mailto addresses open.
    static bool OpenURL(const std::string& url);
    static bool isFocused();
    // Tells every component of the current engine that focus was gained or lost.
    static void SetFocus(bool focused);
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
    static std::string version();
    static bool isHeadless();
    static void setHeadless(bool headless);
    static Event<bool>& focusChanged();
};

}  // namespace engine
