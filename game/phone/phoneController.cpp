/*
 * Shows and hides the panel; with no panel assigned, both calls do nothing.
 */
#include "game/phone/phoneController.h"

namespace game {

void phoneController::openHorseApp() {
    if (app) app->SetActive(true);
}

void phoneController::closeHorseApp() {
    if (app) app->SetActive(false);
}

}  // namespace game
