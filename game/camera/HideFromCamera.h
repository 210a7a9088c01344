#pragma once
// Hides some renderers while a camera object is shown: the rider's helmet and chest stay out of
// the way of the camera at the rider's eyes, while the arms and the bike still show.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class HideFromCamera : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> camera;  // while this object is shown, `hidden` are not drawn
    std::vector<engine::Ref<engine::MeshRenderer>> hidden;

    void LateUpdate() override;
    void OnDisable() override;

private:
    void Show(bool shown);
    bool hiding_ = false;
};

}  // namespace game
