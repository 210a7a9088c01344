#pragma once
// The options panel's operations: volume, graphics quality, shadows, control layout, and putting
// the local bike back at a spawn point.
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"

namespace engine {
class Light;
}

namespace game {

class OptionsMenu : public engine::MonoBehaviour {
public:
    engine::AudioMixerPtr mixer;       // has the exposed "Volume" (dB)
    engine::Ref<engine::Light> light;  // the light whose shadows are switched

    void SetVolume(float volume);
    void high();
    void Med();
    void low();
    // true: joystick steering, false: arrow buttons; needs the local bike.
    void SetMode(bool isJoystick);
    // Soft shadows when on, none otherwise.
    void SetShadows(bool isOn);
    // Moves the local bike to spawn point `at` of the spawner's list, keeping rotation and motion.
    void Respawn(int at);
};

}  // namespace game
