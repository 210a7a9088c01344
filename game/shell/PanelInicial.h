#pragma once
// A panel shown once per run of the app: the first instance to start shows it; in every scene
// loaded afterwards the panel is hidden again.
#include <cstdint>

#include "engine/core/Engine.h"

namespace game {

class PanelInicial : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> PainelAnuncio;
    static inline bool PainelAtivado = false;  // the panel has been shown in this run

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void FecharPanel();

private:
    void OnSceneLoaded();
    uint64_t listener_ = 0;
};

}  // namespace game
