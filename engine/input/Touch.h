#pragma once
// One finger on the screen, as the frame sees it.
#include "engine/core/Vector.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;       // small id, stable while the finger stays down; the lowest free one is reused
    Vector2 position;       // px, from the bottom-left corner of the screen, y up
    Vector2 deltaPosition;  // px moved since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine
