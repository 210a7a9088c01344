/*
 * Adds the touch drag to the rig's axis values every frame.
 */
#include "game/camera/Cinetouch.h"

#include "game/input/TouchField.h"

using namespace engine;

namespace game {

void Cinetouch::Update() {
    if (!cineCam || !touchField) return;
    const float dt = Time::deltaTime();
    // With sensitivity 2 and a 0.02 s frame, a drag of 10 adds 80.
    cineCam->xAxis.Value += touchField->TouchDist.x * 200 * SenstivityX * dt;
    cineCam->yAxis.Value += touchField->TouchDist.y * SenstivityY * dt;
}

}  // namespace game
