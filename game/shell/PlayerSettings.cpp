/*
 * Connects the render-distance slider, the stored preference and the main camera. Start puts the
 * stored distance on the slider; a change passes through SetRenderDistance, which limits it,
 * stores it and then applies it to the camera.
 */
#include "game/shell/PlayerSettings.h"

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Slider.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void PlayerSettings::Start() {
    if (!renderDistanceSlider) {
        Debug::LogError(
            Str("PlayerSettings on ", gameObject()->name, " has no renderDistanceSlider: set the slider"));
        return;
    }
    renderDistanceSlider->setValue(GetRenderDistance());
}

float PlayerSettings::StoredRenderDistance() {
    return PlayerPrefs::GetFloat(prefkeys::kRenderDistance, kDefaultMaxRenderDistance);
}

// Falls back on this instance's own maximum, while StoredRenderDistance needs no instance and uses
// the constant.
float PlayerSettings::GetRenderDistance() const {
    return PlayerPrefs::GetFloat(prefkeys::kRenderDistance, maxRenderDistance);
}

void PlayerSettings::OnRenderDistanceChanged(float value) {
    SetRenderDistance(value);
}

void PlayerSettings::SetRenderDistance(float value) {
    // Must precede the clamp, whose comparisons cannot bring a NaN into range.
    if (!std::isfinite(value)) {
        Debug::LogError(Str("Render distance ", value, " is not a number of metres; the stored one stays"));
        return;
    }
    // With the default limits 40 becomes 100 and 5000 becomes 1000.
    float clamped = Mathf::Clamp(value, minRenderDistance, maxRenderDistance);
    PlayerPrefs::SetFloat(prefkeys::kRenderDistance, clamped);
    ApplyRenderDistance(clamped);
}

// Changes the camera only; the value has already been stored, so it is kept even without a main
// camera.
void PlayerSettings::ApplyRenderDistance(float value) {
    if (Camera* cam = Camera::main())
        cam->farClipPlane = value;
    else
        Debug::LogError("PlayerSettings: there is no main camera to apply the render distance to");
}

}  // namespace game
