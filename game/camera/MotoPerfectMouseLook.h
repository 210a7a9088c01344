#pragma once
// A smoothed look-around on the chase camera. It reads the look input as the raw axes
// "Mouse X" and "Mouse Y": a drag that starts on the screen where no control takes it (the
// mouse's left button on a desktop, a finger on a phone) turns the view. While it is driven,
// `movement` holds the chase camera's heading; with `autoRotate` the look lets go as soon as
// the input stops and the chase camera turns back behind the target from where it is.
#include "engine/core/Engine.h"

namespace game {

class MotoPerfectMouseLook : public engine::MonoBehaviour {
public:
    engine::Vector2 clampInDegrees{360, 180};  // degrees, full range of the look; 360 or more: none
    engine::Vector2 sensitivity{2, 2};
    engine::Vector2 smoothing{3, 3};           // divisor of the smoothing step
    engine::Vector2 targetDirection;           // degrees (Euler x, y), resting orientation
    engine::Vector2 targetCharacterDirection;  // kept for scene data; not used
    bool movement = false;                     // the look is being driven
    bool autoRotate = false;                   // release the look when its input stops
    engine::Vector2 _mouseAbsolute, _smoothMouse;

    void Start() override;
    void LateUpdate() override;

    // This frame's look input in the units of the raw mouse axes: the movement of the drag that
    // started on no control, (0, 0) when there is none.
    engine::Vector2 LookInput();

private:
    int lookFinger_ = -1;  // finger id of the drag that turns the view, -1 for none
};

}  // namespace game
