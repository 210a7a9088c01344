/*
 * Toggles the renderers only when the camera object's active state differs from the one last
 * applied.
 */
#include "game/camera/HideFromCamera.h"

#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace game {

void HideFromCamera::LateUpdate() {
    const bool viewing = camera && camera->activeInHierarchy();
    if (viewing != hiding_) Show(!viewing);
}

void HideFromCamera::OnDisable() {
    // LateUpdate stops once this is disabled, so hidden renderers would stay off.
    if (hiding_) Show(true);
}

void HideFromCamera::Show(bool shown) {
    for (auto& r : hidden)
        if (r) r->setEnabled(shown);
    hiding_ = !shown;
}

}  // namespace game
