/*
 * Carries out the choices of the options panel, each method acting directly on its target: the
 * mixer, the quality settings, the light or the local player's bike. The methods are independent
 * of each other and can be called in any order. One whose target is missing logs an error and
 * changes nothing.
 */
#include "game/shell/OptionsMenu.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "game/bike/MotoController.h"
#include "game/input/MobileController0.h"
#include "game/multiplayer/PlayerSpawner.h"
#include "game/player/LocalPlayer.h"

using namespace engine;

namespace game {

void OptionsMenu::SetVolume(float volume) {
    if (!mixer) {
        Debug::LogError(Str("OptionsMenu on ", gameObject()->name, " has no mixer: set the game's mixer"));
        return;
    }
    // The value goes to the mixer as it is, in decibels, with no conversion from a linear slider
    // scale.
    mixer->SetFloat("Volume", volume);
}

void OptionsMenu::high() {
    QualitySettings::SetQualityLevel(0);
}
void OptionsMenu::Med() {
    QualitySettings::SetQualityLevel(1);
}
void OptionsMenu::low() {
    QualitySettings::SetQualityLevel(2);
}

void OptionsMenu::SetMode(bool isJoystick) {
    MotoController* owner = LocalPlayer::Bike().get();
    // Stays null both without a bike and with a bike that lacks touch controls, so one check
    // covers both.
    MobileController0* controls = owner ? owner->GetComponent<MobileController0>() : nullptr;
    if (!controls) {
        Debug::LogError("SetMode: there is no local bike with touch controls yet");
        return;
    }
    controls->ChangeControllerMode(isJoystick);
}

void OptionsMenu::SetShadows(bool isOn) {
    if (!light) {
        Debug::LogError(Str("OptionsMenu on ", gameObject()->name, " has no light: set the scene's sun"));
        return;
    }
    light->shadows = isOn ? LightShadows::Soft : LightShadows::None;
}

void OptionsMenu::Respawn(int at) {
    MotoController* owner = LocalPlayer::Bike().get();
    if (!owner) {
        Debug::LogError("Respawn: there is no local bike yet");
        return;
    }
    const auto& points = PlayerSpawner::spawners;
    // The range is tested before the entry is read: with 3 points, 2 is accepted and 3 is refused.
    // An empty entry is refused as well.
    if (at < 0 || at >= static_cast<int>(points.size()) || !points[static_cast<size_t>(at)]) {
        Debug::LogError(Str("Respawn: ", at, " is not a spawn point (there are ", points.size(), ")"));
        return;
    }
    Vector3 to = points[static_cast<size_t>(at)]->transform()->position();
    // The body is moved with its current rotation and its velocity is not touched here; a bike
    // without a body has just its transform moved.
    if (Rigidbody* rb = owner->GetComponent<Rigidbody>())
        rb->SetPoseCarryingJointed(to, rb->rotation());  // the fork, swingarm and wheels come along
    else
        owner->transform()->setPosition(to);
}

}  // namespace game
