#pragma once
// One mesh of a bike that carries turn-signal lamps: picks its left and right lamp materials (by
// index into the mesh renderer's materials) and gives them the signal's amber glow.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace game {

class SetasConfig : public engine::MonoBehaviour {
public:
    int setaDireitaIndex = 0;   // right lamp's material in this mesh (scene)
    int setaEsquerdaIndex = 0;  // left lamp's material in this mesh (scene)
    std::shared_ptr<engine::Material> setaDireita, setaEsquerda;  // taken at start
    engine::Ref<engine::MeshRenderer> mr;                          // taken at start

    // Lit signal colour; above 1 glows brighter.
    static constexpr engine::Color kSignalGlow{255, 150, 0, 1};

    // Takes the renderer and both lamp materials; called by Start, and early by the lights
    // component when it starts first.
    void Setup();
    void Start() override { Setup(); }

private:
    bool setUp_ = false;
};

}  // namespace game
