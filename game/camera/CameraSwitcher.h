#pragma once
// Cycles the view through a list of free-look rigs and then a separate camera: rig 0, rig 1, ...,
// the last rig, `FirstCamera`, rig 0 again. The rig with the highest priority is live.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/FreeLookCamera.h"

namespace game {

class CameraSwitcher : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::ui::FreeLookCamera>> cameras;
    engine::Ref<engine::Camera> FirstCamera;
    engine::Ref<engine::Camera> MainCamera;  // found before the first frame
    int currentActiveCameraIndex = 0;

    void Start() override;
    void SwitchCameras();
    void SetActiveCamera(int index);
};

}  // namespace game
