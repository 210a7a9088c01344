/*
 * A static flag shared by the instances lets the first Start show the panel and makes later ones
 * return early. While enabled, an instance also hides its panel on a scene load once the flag is
 * set.
 */
#include "game/shell/PanelInicial.h"

using namespace engine;

namespace game {

void PanelInicial::OnEnable() {
    Ref<PanelInicial> self = this;
    listener_ = SceneManager::sceneLoaded().AddListener([self](Scene, LoadSceneMode) {
        if (self) self->OnSceneLoaded();
    });
}

void PanelInicial::OnDisable() {
    if (listener_) SceneManager::sceneLoaded().RemoveListener(listener_);
    // Zero means not subscribed, so a repeated disable removes nothing.
    listener_ = 0;
}

void PanelInicial::OnSceneLoaded() {
    if (PainelAtivado && PainelAnuncio) PainelAnuncio->SetActive(false);
}

void PanelInicial::Start() {
    if (PainelAtivado) return;
    if (PainelAnuncio) PainelAnuncio->SetActive(true);
    PainelAtivado = true;
}

void PanelInicial::FecharPanel() {
    if (PainelAnuncio) PainelAnuncio->SetActive(false);
}

}  // namespace game
