#pragma once
// The interstitial's moment: a ride marks that it happened, and the menu shows the interstitial
// when the player comes back from one (once per return; the ad layer's frequency cap may still
// hold it back).
#include "engine/core/Engine.h"
#include "game/ads/Interstial.h"

namespace game {

class AdBreak : public engine::MonoBehaviour {
public:
    enum class Role { Ride, Menu };
    Role role = Role::Menu;                // scene setting
    engine::Ref<Interstial> interstitial;  // Menu: the component that shows it
    float delay = 0.5f;                    // s of real time after the menu appears

    static bool rideSinceBreak;  // a ride started since the menu last showed an ad break

    void Start() override;

private:
    engine::Routine ShowLater();
};

}  // namespace game
