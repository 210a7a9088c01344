#pragma once
// The size of the screen the current engine draws to: its window's drawable area when open,
// otherwise a fixed headless size (1280×720 unless set), so cameras and layouts work the same
// with no window.
namespace engine {

struct Screen {
    static int width();   // px
    static int height();  // px
    // Dots per inch of the display; 160 when unknown or headless (a phone-like density).
    static float dpi();
    static void SetHeadlessSize(int width, int height);
};

}  // namespace engine
