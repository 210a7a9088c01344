#pragma once
// A bike's siren: two lamps that flash in turn and one of several siren sounds. The owner
// switches it with its control; the on/off state is replicated and every peer flashes the lamps
// and plays a sound for the bike itself.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class SirenSystem : public net::NetworkBehaviour {
public:
    engine::Ref<engine::MeshRenderer> sirenMesh;  // carries both siren lamps
    net::NetworkVariable<bool> sirenActive{this, "sirenActive", false};
    int siren1Index = 0;  // first lamp's material in sirenMesh
    int siren2Index = 1;  // second lamp's material in sirenMesh
    std::vector<engine::Ref<engine::AudioSource>> sirenSounds;  // one is picked at random per start
    float time = 0;              // s since the last lamp swap (this peer)
    bool selectedSiren = false;  // lamp the next swap lights: false the first, true the second

    static constexpr float kSwapSeconds = 0.4f;
    static constexpr engine::Color kLampGlow{1, 0, 0, 1};

    // Bound to the owner's siren control.
    void StartStopSiren();
    void OnSirenChange(bool last, bool curr);
    // Both lamps dark; the swap clock restarts.
    void ResetValues();

    void Start() override;
    void Update() override;

private:
    std::shared_ptr<engine::Material> Lamp(int index) const;
};

}  // namespace game
