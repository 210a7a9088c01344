#pragma once
// Turn signals, hazard lights and the brake light of a bike. The owner switches left, right or
// hazard with its three controls (one mode at a time; the active mode's control turns it off) and
// the brake light follows the brake button; the four states are replicated and every peer blinks
// the lamps itself: dark for `frequency`, lit for `frequency`, and so on. On the owner the
// controls' icons blink with the lamps.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class SetasConfig;
class MobileController0;
class MotoStatus;

class PiscaAlertaSetasSystem : public net::NetworkBehaviour {
public:
    engine::Ref<engine::MeshRenderer> TraseiraMesh;  // rear mesh; one material is the brake lamp
    engine::Ref<engine::ui::Image> SetaDireita;      // owner's right-signal icon
    engine::Ref<engine::ui::Image> SetaEsquerda;     // owner's left-signal icon
    engine::Ref<engine::ui::Image> PiscaAlerta;      // owner's hazard icon
    std::vector<engine::Ref<SetasConfig>> setasConfig;  // every mesh with signal lamps
    int luzDeFreioIndex = -1;  // brake lamp's material in TraseiraMesh; -1: no brake light
    float frequency = 0.4f;    // s between two blink toggles
    engine::Ref<MobileController0> mb;  // owner only: its brake button lights the brake lamp

    // Replicated, in registration order.
    net::NetworkVariable<bool> piscaAlerta{this, "piscaAlerta", false};
    net::NetworkVariable<bool> left{this, "left", false};
    net::NetworkVariable<bool> right{this, "right", false};
    net::NetworkVariable<bool> luzDeFreio{this, "luzDeFreio", false};

    float time = 0;       // s since the last blink toggle (this peer)
    bool Switch = true;   // what the next toggle does: true lights, false darkens
    engine::Ref<MotoStatus> mt;

    // Icon colours; the signal colour is the lamps' glow.
    static constexpr engine::Color kHazardIconLit{1, 0, 0, 1};
    static constexpr engine::Color kIconDark{1, 1, 1, 1};
    static constexpr engine::Color kBrakeGlow{1, 0, 0, 1};

    // Bound to the owner's controls; refused while the rider is thrown off.
    void ActivateSetaEsquerda();
    void ActivateSetaDireita();
    void ActivatePiscaAlerta();

    void OnChangeAny(bool last, bool curr);
    void OnLuzDeFreio(bool last, bool curr);
    // Owner: all icons white; every peer: every signal lamp dark.
    void Reset();
    // Switches the emission of material `index` of TraseiraMesh; -1 does nothing.
    void EnableDisableEmission(bool enable, int index);

    // The icons of the play screen's controls "SetaEsquerda", "SetaDireita" and "PiscaAlerta".
    void FindIcons();

    void Start() override;
    void Update() override;

private:
    enum class Side { Both, Left, Right };
    void Activate(net::NetworkVariable<bool>& mode);
    void Blink(Side side);
    void Light(Side side, bool on);
    bool ownerSetUp_ = false;
};

}  // namespace game
