/*
 * Blinks signal and hazard lamps and switches a brake lamp through the emission keyword of their
 * materials. A control reaches Activate, which flips its own replicated flag and clears the other
 * two; Update on every peer reads the flags and lets Blink toggle the lamps through Light on a
 * local clock. A flag that goes false darkens all signal lamps through Reset. The brake flag takes
 * its own path: the owner writes it in Update and its listener switches the lamp.
 */
#include "game/accessories/PiscaAlertaSetasSystem.h"

#include "game/accessories/SetasConfig.h"
#include "game/input/MobileController0.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

namespace {
void Tint(const Ref<ui::Image>& icon, Color c) {
    if (icon) icon->color = c;
}
void Emission(const std::shared_ptr<Material>& m, bool on) {
    if (m) m->SetKeyword("_EMISSION", on);
}
Ref<ui::Image> IconOf(const char* control) {
    GameObject* go = GameObject::Find(control);
    return go ? go->GetComponentInChildren<ui::Image>(true) : nullptr;
}
}  // namespace

void PiscaAlertaSetasSystem::FindIcons() {
    if (!SetaEsquerda) SetaEsquerda = IconOf("SetaEsquerda");
    if (!SetaDireita) SetaDireita = IconOf("SetaDireita");
    if (!PiscaAlerta) PiscaAlerta = IconOf("PiscaAlerta");
}

void PiscaAlertaSetasSystem::Start() {
    mt = GetComponent<MotoStatus>();
    if (!mt) Debug::LogError(Str(Describe(), " has no MotoStatus beside it; the signals cannot tell a thrown-off rider"));
    for (auto& s : setasConfig)
        if (s) s->Setup();
    if (luzDeFreioIndex != -1) {
        if (auto brake = TraseiraMesh ? TraseiraMesh->materialAt(luzDeFreioIndex) : nullptr) {
            brake->SetColor("_EmissionColor", kBrakeGlow);
        } else {
            Debug::LogError(Str(Describe(), ": brake lamp index ", luzDeFreioIndex, " is not a material of TraseiraMesh (",
                                TraseiraMesh ? TraseiraMesh->materials().size() : 0,
                                " materials); the brake lamp stays dark"));
        }
        luzDeFreio.OnValueChanged.AddListener([this](bool last, bool curr) { OnLuzDeFreio(last, curr); });
        EnableDisableEmission(false, luzDeFreioIndex);
    }
    for (auto* mode : {&piscaAlerta, &left, &right})
        mode->OnValueChanged.AddListener([this](bool last, bool curr) { OnChangeAny(last, curr); });
}

void PiscaAlertaSetasSystem::ActivateSetaEsquerda() { Activate(left); }
void PiscaAlertaSetasSystem::ActivateSetaDireita() { Activate(right); }
void PiscaAlertaSetasSystem::ActivatePiscaAlerta() { Activate(piscaAlerta); }

void PiscaAlertaSetasSystem::Activate(net::NetworkVariable<bool>& mode) {
    if (mt && mt->dislodged.value()) return;
    // Read before any write: pressing the active mode's control gives false here, so all three
    // modes end up off.
    bool on = !mode.value();
    mode.setValue(on);
    for (auto* other : {&piscaAlerta, &left, &right})
        if (other != &mode) other->setValue(false);
    time = 0;
    Switch = true;
    Reset();
}

void PiscaAlertaSetasSystem::OnChangeAny(bool, bool curr) {
    // Clears lamps the ended mode may have left lit. A mode that turns on needs nothing here,
    // since Blink lights it.
    if (!curr) Reset();
}

void PiscaAlertaSetasSystem::OnLuzDeFreio(bool, bool curr) { EnableDisableEmission(curr, luzDeFreioIndex); }

void PiscaAlertaSetasSystem::Reset() {
    if (IsOwner()) {
        Tint(SetaEsquerda, kIconDark);
        Tint(SetaDireita, kIconDark);
        Tint(PiscaAlerta, kIconDark);
    }
    for (auto& s : setasConfig) {
        if (!s) continue;
        Emission(s->setaEsquerda, false);
        Emission(s->setaDireita, false);
    }
}

void PiscaAlertaSetasSystem::EnableDisableEmission(bool enable, int index) {
    if (index == -1 || !TraseiraMesh) return;
    Emission(TraseiraMesh->materialAt(index), enable);
}

void PiscaAlertaSetasSystem::Light(Side side, bool on) {
    if (IsOwner()) {
        if (side == Side::Both) Tint(PiscaAlerta, on ? kHazardIconLit : kIconDark);
        // Side::Both passes this test and the next, so the hazard mode drives left and right
        // together.
        if (side != Side::Right) Tint(SetaEsquerda, on ? SetasConfig::kSignalGlow : kIconDark);
        if (side != Side::Left) Tint(SetaDireita, on ? SetasConfig::kSignalGlow : kIconDark);
    }
    for (auto& s : setasConfig) {
        if (!s) continue;
        if (side != Side::Right) Emission(s->setaEsquerda, on);
        if (side != Side::Left) Emission(s->setaDireita, on);
    }
}

void PiscaAlertaSetasSystem::Blink(Side side) {
    time += Time::deltaTime();
    // With frequency 0.4 and frames of 0.25 s, time reaches 0.25, then 0.5 and toggles; the extra
    // 0.1 s is dropped because the clock restarts at 0.
    if (time < frequency) return;
    Light(side, Switch);
    time = 0;
    Switch = !Switch;
}

void PiscaAlertaSetasSystem::Update() {
    // Owner setup waits for the first frame with ownership instead of running in Start, and the
    // flag keeps it to one run.
    if (IsOwner() && !ownerSetUp_) {
        ownerSetUp_ = true;
        if (!mb) mb = GetComponent<MobileController0>();
        FindIcons();
        Reset();
    }
    // The three calls share one clock and one Switch, which relies on Activate leaving at most one
    // mode on; two at once would advance the clock twice per frame.
    if (piscaAlerta.value()) Blink(Side::Both);
    if (left.value()) Blink(Side::Left);
    if (right.value()) Blink(Side::Right);
    if (IsOwner() && mb) luzDeFreio.setValue(mb->backwardPressed() == -1);
}

}  // namespace game
