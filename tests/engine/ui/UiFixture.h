#pragma once
// A headless interface on a 1280×720 screen (one canvas unit per pixel) with helpers to touch it.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

struct UiTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    InputModule& input = engine.module<InputModule>();
    Canvas* canvas = CreateCanvas();
    Transform* root = canvas->transform();

    void Frame() { engine.Frame(1.0f / 60); }
    // Centre of a widget on the screen.
    static Vector2 At(Widget* w) { return w->screenRect().center(); }
    void Touch(int finger, Vector2 p) {
        input.InjectTouchBegin(finger, p);
        Frame();
    }
    void Move(int finger, Vector2 p) {
        input.InjectTouchMove(finger, p);
        Frame();
    }
    void Lift(int finger) {
        input.InjectTouchEnd(finger);
        Frame();
    }
    void TapAt(Vector2 p, int finger = 0) {
        Touch(finger, p);
        Lift(finger);
    }
};

}  // namespace uitest
