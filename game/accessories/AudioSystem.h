#pragma once
// The bike's recorded engine sounds: accelerating, slowing down, idle and cut-off, switched by the
// rider's throttle, wheelie and cut buttons. The owner publishes which buttons are held as
// replicated flags, so every peer plays the same sounds for the bike; all stop while the rider is
// thrown off.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "game/input/MobileButtonHandler.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class MotoStatus;

class AudioSystem : public net::NetworkBehaviour {
public:
    engine::Ref<engine::AudioSource> acelerando;  // accelerating
    engine::Ref<engine::AudioSource> reduzindo;   // slowing down after the throttle is let go
    engine::Ref<engine::AudioSource> parado;      // idle
    engine::Ref<engine::AudioSource> corte;       // cut-off, while the cut button is held
    // The owner's buttons (found by the tags "Forward", "Corte" and "Wheelie" on the owner);
    // other players' copies of the bike carry none.
    engine::Ref<MobileButtonHandler> forwardBtn, corteBtn, wheelieBtn;

    // Replicated, in registration order.
    net::NetworkVariable<bool> isFPressed{this, "isFPressed", false};  // throttle held on the owner
    net::NetworkVariable<bool> isCPressed{this, "isCPressed", false};  // cut held on the owner
    net::NetworkVariable<bool> temp{this, "temp", false};  // nothing but idle plays on the owner

    engine::Ref<MotoStatus> mt;  // in this object's parents

    void Start() override;
    void Update() override;

private:
    void PublishFlags();
    void PlaySounds();
    bool buttonsLooked_ = false;
};

}  // namespace game
