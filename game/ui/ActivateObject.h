#pragma once
// A button that toggles an object. It keeps its own state: the first click shows the object,
// the next hides it, whatever else showed or hid it in between.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace game {

class ActivateObject : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> objectToActivate;
    engine::Ref<engine::ui::Button> button;
    bool isObjectActive = false;

    void Start() override;
    void ToggleObjectActivation();
};

}  // namespace game
