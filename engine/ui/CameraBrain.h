#pragma once
// Put on a camera object: every frame, after LateUpdate, the camera takes the pose of the live
// free-look rig (the enabled one with the highest priority). With no live rig it stays put.
#include "engine/core/MonoBehaviour.h"

namespace engine::ui {

class FreeLookCamera;

class CameraBrain final : public MonoBehaviour {
public:
    // The rig that placed the camera this frame, or nullptr.
    FreeLookCamera* liveRig() const { return live_.get(); }
    void Apply();

protected:
    void Awake() override;

private:
    Ref<FreeLookCamera> live_;
};

}  // namespace engine::ui
