/*
 * Deactivates the assigned object on pointer down and activates it on pointer up; with none
 * assigned, Start logs an error and presses do nothing.
 */
#include "game/input/ButtonController.h"

using namespace engine;

namespace game {

void ButtonController::Start() {
    if (!objectToToggle) Debug::LogError("O objectToToggle não foi atribuído ao ButtonController.");
}

void ButtonController::OnPointerDown(const ui::PointerEventData&) {
    if (objectToToggle) objectToToggle->SetActive(false);
}

void ButtonController::OnPointerUp(const ui::PointerEventData&) {
    if (objectToToggle) objectToToggle->SetActive(true);
}

}  // namespace game
