#pragma once
// Play-screen component behind the signal, hazard and siren controls: each control works the
// local player's bike. The siren control is shown only while the local bike has a siren.
#include "engine/core/Engine.h"

namespace game {

class PiscaAlertaSetasSystem;
class SirenSystem;

class AccessoryControls : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> sirenBtn;  // hidden while the local bike has no siren

    void SetaEsquerda();
    void SetaDireita();
    void PiscaAlerta();
    void Sirene();

    void Update() override;

private:
    static PiscaAlertaSetasSystem* Lights();
    static SirenSystem* Siren();
};

}  // namespace game
