/*
 * Places the camera at the pose of the current live rig.
 */
#include "engine/ui/CameraBrain.h"

#include "engine/core/Transform.h"
#include "engine/ui/FreeLookCamera.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void CameraBrain::Awake() {
    engine().module<UiSystem>();
}

void CameraBrain::Apply() {
    FreeLookCamera* rig = FreeLookCamera::Live();
    live_ = rig;
    // Without a follow target the camera keeps its pose, though live_ still names the rig.
    if (rig && rig->follow) transform()->SetPositionAndRotation(rig->statePosition(), rig->stateRotation());
}

}  // namespace engine::ui
