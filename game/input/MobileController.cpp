/*
 * Finds the bike controller on its own object, sets the target frame rate, and wraps SmoothAxis on
 * unscaled time so that a changed time scale does not affect the smoothing.
 */
#include "game/input/MobileController.h"

#include "game/bike/MotoController.h"
#include "game/input/AxisSmoothing.h"

using namespace engine;

namespace game {

void MobileController::Start() {
    motoController = GetComponent<MotoController>();
    Application::setTargetFrameRate(60);
}

float MobileController::MobileInput(int instruction, float& axis, float sensitivity, float gravity, bool isRaw) {
    axis = SmoothAxis(instruction, axis, sensitivity, gravity, isRaw, Time::unscaledDeltaTime());
    return axis;
}

}  // namespace game
