/*
 * Passes the play screen's signal, hazard and siren presses to the local player's bike. The bike
 * and its component are looked up on every call and nothing is cached, so a changed or absent bike
 * needs no extra handling.
 */
#include "game/accessories/AccessoryControls.h"

#include "game/accessories/PiscaAlertaSetasSystem.h"
#include "game/accessories/SirenSystem.h"
#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"

using namespace engine;

namespace game {

PiscaAlertaSetasSystem* AccessoryControls::Lights() {
    MotoController* bike = LocalPlayer::Bike().get();
    auto* lights = bike ? bike->GetComponent<PiscaAlertaSetasSystem>() : nullptr;
    if (!lights) Debug::LogError("AccessoryControls: the local bike has no signal lights");
    return lights;
}

// Returns null without logging because Update asks every frame; Sirene reports the missing siren
// itself.
SirenSystem* AccessoryControls::Siren() {
    MotoController* bike = LocalPlayer::Bike().get();
    return bike ? bike->GetComponent<SirenSystem>() : nullptr;
}

void AccessoryControls::SetaEsquerda() {
    if (auto* l = Lights()) l->ActivateSetaEsquerda();
}
void AccessoryControls::SetaDireita() {
    if (auto* l = Lights()) l->ActivateSetaDireita();
}
void AccessoryControls::PiscaAlerta() {
    if (auto* l = Lights()) l->ActivatePiscaAlerta();
}
void AccessoryControls::Sirene() {
    if (auto* s = Siren()) s->StartStopSiren();
    else Debug::LogError("AccessoryControls: the local bike has no siren");
}

void AccessoryControls::Update() {
    if (!sirenBtn) return;
    bool has = Siren() != nullptr;
    // Calls SetActive only when the state differs, not every frame.
    if (sirenBtn->activeSelf() != has) sirenBtn->SetActive(has);
}

}  // namespace game
