/*
 * Looks up a mesh's two signal materials on the first call to Setup and presets their emission
 * colour, so that lighting a lamp later takes only the emission keyword.
 */
#include "game/accessories/SetasConfig.h"

using namespace engine;

namespace game {

namespace {
std::shared_ptr<Material> MaterialAt(MeshRenderer& mr, int index, const GameObject& go, const char* which) {
    auto m = mr.materialAt(index);
    if (!m)
        Debug::LogError(Str("SetasConfig on '", go.name, "': the ", which, " lamp index ", index,
                            " is not one of its ", mr.materials().size(), " materials; set it to a lamp material"));
    return m;
}
}  // namespace

void SetasConfig::Setup() {
    if (setUp_) return;
    // Set before the renderer check, so a mesh without a renderer logs its error once and not on
    // each call.
    setUp_ = true;
    mr = GetComponent<MeshRenderer>();
    if (!mr) {
        Debug::LogError(Str("SetasConfig on '", gameObject()->name, "' has no mesh renderer; add one with the lamps"));
        return;
    }
    setaDireita = MaterialAt(*mr, setaDireitaIndex, *gameObject(), "right");
    setaEsquerda = MaterialAt(*mr, setaEsquerdaIndex, *gameObject(), "left");
    for (auto& m : {setaDireita, setaEsquerda})
        if (m) m->SetColor("_EmissionColor", kSignalGlow);
}

}  // namespace game
