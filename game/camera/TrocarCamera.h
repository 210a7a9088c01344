#pragma once
// On each bike: switches between the main (chase) camera and the camera mounted on the bike,
// and tilts the bike camera with the local bike's wheelie. Switching is refused while the rider
// is thrown off.
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

namespace game {

class MotoController;

class TrocarCamera : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Camera> camera1;  // the main camera, found before the first frame
    engine::Ref<engine::Camera> camera2;  // the bike camera
    float angle = 10;                     // degrees, the bike camera's resting pitch
    engine::Ref<MotoController> mt;       // the local player's bike
    bool isCamera1Active = true;

    void Start() override;
    void Update() override;
    void SwitchCamera();
    // Degrees of pitch the bike camera turns toward now.
    float PitchTarget() const;
};

}  // namespace game
