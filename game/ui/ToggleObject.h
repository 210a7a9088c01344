#pragma once
// Toggles an object, starting shown or hidden as the scene says; keeps its own state flag.
#include "engine/core/Engine.h"

namespace game {

class ToggleObject : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> Object2Toggle;
    bool StartActive = false;
    bool toggle = false;

    void Start() override {
        toggle = StartActive;
        if (Object2Toggle) Object2Toggle->SetActive(StartActive);
    }
    void Toggle() {
        toggle = !toggle;
        if (Object2Toggle) Object2Toggle->SetActive(toggle);
    }
};

}  // namespace game
