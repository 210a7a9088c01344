#pragma once
// Shows a notice while progress cannot be stored (a read-only, full or locked preference store),
// so the player knows that money, unlocks and choices will not outlive this run.
#include "engine/core/Engine.h"

namespace game {

class SaveWarning : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> notice;  // shown while stored writes fail

    static constexpr const char* kText =
        "Não foi possível salvar o progresso: o que mudar agora vale só até fechar o jogo.";

    void Update() override;
    // True while the preference store refuses writes or a write has failed this run.
    static bool SavingFails();
};

}  // namespace game
