#pragma once
// Holds a reference to a camera object, for scenes and menus that need to find it.
#include "engine/core/Engine.h"

namespace game {

class CameraHolder : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> camera;
};

}  // namespace game
