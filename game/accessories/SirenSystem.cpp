/*
 * Flashes two lamp materials in turn and plays one randomly picked sound while a replicated flag
 * is on. StartStopSiren flips the flag; its change listener starts or stops the sound, and Update
 * on every peer swaps the lamps from the same flag and a local clock.
 */
#include "game/accessories/SirenSystem.h"

#include "engine/core/Random.h"

using namespace engine;

namespace game {

namespace {
void Emission(const std::shared_ptr<Material>& m, bool on) {
    if (m) m->SetKeyword("_EMISSION", on);
}
}  // namespace

std::shared_ptr<Material> SirenSystem::Lamp(int index) const {
    return sirenMesh ? sirenMesh->materialAt(index) : nullptr;
}

void SirenSystem::Start() {
    if (!sirenMesh) Debug::LogError(Str(Describe(), " has no sirenMesh; set the mesh that carries the siren lamps"));
    for (int index : {siren1Index, siren2Index}) {
        if (auto m = Lamp(index)) m->SetColor("_EmissionColor", kLampGlow);
        else if (sirenMesh)
            Debug::LogError(Str(Describe(), ": siren lamp index ", index, " is not a material of '",
                                sirenMesh->gameObject()->name, "'"));
    }
    if (sirenSounds.empty()) Debug::LogError(Str(Describe(), " has no siren sounds; the siren will flash in silence"));
    ResetValues();
    sirenActive.OnValueChanged.AddListener([this](bool last, bool curr) { OnSirenChange(last, curr); });
}

void SirenSystem::StartStopSiren() { sirenActive.setValue(!sirenActive.value()); }

void SirenSystem::OnSirenChange(bool, bool curr) {
    if (curr) {
        if (sirenSounds.empty()) return;
        int pick = Random::Range(0, static_cast<int>(sirenSounds.size()));
        if (AudioSource* s = sirenSounds[pick].get()) s->Play();
    } else {
        // The picked index is not stored, so every source is stopped.
        for (auto& s : sirenSounds)
            if (s) s->Stop();
        ResetValues();
    }
}

void SirenSystem::ResetValues() {
    Emission(Lamp(siren1Index), false);
    Emission(Lamp(siren2Index), false);
    time = 0;
}

void SirenSystem::Update() {
    if (!sirenActive.value()) return;
    time += Time::deltaTime();
    if (time < kSwapSeconds) return;
    // selectedSiren still names the lamp to light: false lights the first and darkens the second,
    // then the flip gives the next swap to the other. ResetValues leaves it alone, so a restarted
    // siren goes on with the lamp whose turn it was.
    Emission(Lamp(siren1Index), !selectedSiren);
    Emission(Lamp(siren2Index), selectedSiren);
    selectedSiren = !selectedSiren;
    time = 0;
}

}  // namespace game
