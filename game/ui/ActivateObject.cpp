/*
 * Each click flips the component's own flag and applies it to the object.
 */
#include "game/ui/ActivateObject.h"

using namespace engine;

namespace game {

void ActivateObject::Start() {
    if (!button) return;
    Ref<ActivateObject> self = this;
    // The callback tests self because the button may outlive this component.
    button->onClick.AddListener([self] {
        if (self) self->ToggleObjectActivation();
    });
}

void ActivateObject::ToggleObjectActivation() {
    isObjectActive = !isObjectActive;
    if (objectToActivate) objectToActivate->SetActive(isObjectActive);
}

}  // namespace game
