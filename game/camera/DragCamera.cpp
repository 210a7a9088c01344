#include "game/camera/DragCamera.h"

#include "engine/input/Input.h"

using namespace engine;

namespace game {

void DragCamera::FixedUpdate() {
    // The axis is this step's input: without a drag in the middle third it is 0, so a finger that
    // lifted or left the middle third leaves no turn behind.
    if (rig) rig->xAxis.inputAxisValue = 0;
    if (Input::touchCount() == 0) {
        lastX.reset();
        return;
    }
    const float x = Input::GetTouch(0).position.x;
    const int third = Input::screenWidth() / 3;
    if (x < static_cast<float>(third) || x > static_cast<float>(third * 2)) return;
    if (lastX && rig) rig->xAxis.inputAxisValue = (x - *lastX) * 0.3f;
    lastX = x;
}

}  // namespace game
