/*
 * Looks up the current engine's window afresh on each call, so the answers can change as soon as a
 * window opens or closes.
 */
#include "engine/render/Screen.h"

#include "engine/core/Engine.h"
#include "engine/render/Window.h"

namespace engine {

namespace {
int headlessWidth = 1280, headlessHeight = 720;

Window* OpenWindow() {
    Engine* e = Engine::currentOrNull();
    Window* w = e ? e->findModule<Window>() : nullptr;
    return w && w->isOpen() ? w : nullptr;
}
}  // namespace

int Screen::width() {
    Window* w = OpenWindow();
    return w ? w->width() : headlessWidth;
}

int Screen::height() {
    Window* w = OpenWindow();
    return w ? w->height() : headlessHeight;
}

float Screen::dpi() {
    Window* w = OpenWindow();
    if (!w) return 160.0f;
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(w->sdlWindow());
    // SDL gives a negative index on failure; that, a failed query or a zero density falls through
    // to 160.
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) return ddpi;
    return 160.0f;
}

void Screen::SetHeadlessSize(int width, int height) {
    // Zero or negative leaves that dimension unchanged: (800, 0) sets only the width.
    if (width > 0) headlessWidth = width;
    if (height > 0) headlessHeight = height;
}

}  // namespace engine
