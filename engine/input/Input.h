/*
 * Holds no state: each query looks up the current engine's module at the moment of the call and
 * forwards to it, so the same call can reach another module once a different engine is current.
 * Key, mouse and touch answers stay the same between two BeginFrame calls of that module.
 */
#pragma once
// The static input facade over the current engine's InputModule.
#include <string_view>
#include <vector>

#include "engine/input/InputModule.h"

namespace engine {

struct Input {
    static InputModule& module();

    static bool GetKey(KeyCode key) { return module().GetKey(key); }
    static bool GetKeyDown(KeyCode key) { return module().GetKeyDown(key); }
    static bool GetKeyUp(KeyCode key) { return module().GetKeyUp(key); }
    static bool anyKey() { return module().anyKey(); }
    static bool GetMouseButton(int button) { return module().GetMouseButton(button); }
    static bool GetMouseButtonDown(int button) { return module().GetMouseButtonDown(button); }
    static bool GetMouseButtonUp(int button) { return module().GetMouseButtonUp(button); }
    static Vector3 mousePosition() { return Vector3(module().mousePosition()); }
    static Vector2 mouseScrollDelta() { return module().mouseScrollDelta(); }
    // Refers to the module's own buffer, which the next BeginFrame clears and refills; copy the
    // string to keep it longer.
    static const std::string& inputString() { return module().inputString(); }
    static float GetAxis(std::string_view name) { return module().GetAxis(name); }
    static float GetAxisRaw(std::string_view name) { return module().GetAxisRaw(name); }
    static int touchCount() { return module().touchCount(); }
    static Touch GetTouch(int index) { return module().GetTouch(index); }
    // Also a reference into the module, so copy what must outlive this frame.
    static const std::vector<Touch>& touches() { return module().touches(); }
    static int screenWidth() { return module().screenWidth(); }
    static int screenHeight() { return module().screenHeight(); }
};

}  // namespace engine
