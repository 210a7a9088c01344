/*
 * Polls the settings themselves every frame instead of listening for clicks, so the marks stay
 * right whichever code changed a setting. Buttons that are not set are skipped.
 */
#include "game/shell/OptionsChoices.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Button.h"
#include "game/bike/MotoController.h"
#include "game/input/MobileController0.h"
#include "game/player/LocalPlayer.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void OptionsChoices::Update() {
    const int level = QualitySettings::GetQualityLevel();
    for (int i = 0; i < 3; ++i)
        if (quality[i]) quality[i]->selected = level == i;
    const bool shadows = light && light->shadows != LightShadows::None;
    // Without a light neither shadow button is marked.
    if (shadowsOn) shadowsOn->selected = light && shadows;
    if (shadowsOff) shadowsOff->selected = light && !shadows;
    // The stored layout is only the fallback; a local bike with touch controls overrides it below.
    bool isJoystick = PlayerPrefs::GetInt(prefkeys::kJm, prefkeys::kJmDefault) == 1;
    if (MotoController* bike = LocalPlayer::Bike().get())
        if (auto* controls = bike->GetComponent<MobileController0>()) isJoystick = controls->isJoystick;
    if (joystick) joystick->selected = isJoystick;
    if (arrows) arrows->selected = !isJoystick;
}

}  // namespace game
