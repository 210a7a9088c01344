/*
 * Draws one index, hides every screen, then shows the drawn one, whatever was visible before.
 */
#include "game/shell/ScreensRandomizer.h"

using namespace engine;

namespace game {

void ScreensRandomizer::Start() {
    if (Telas.empty()) {
        Debug::LogError(
            Str("ScreensRandomizer on ", gameObject()->name, " has no screens in Telas: add at least one"));
        return;
    }
    // shown_ indexes Telas below without another check, so the draw must stay under size().
    shown_ = Random::Range(0, static_cast<int>(Telas.size()));
    for (auto& t : Telas)
        if (t) t->SetActive(false);
    if (Telas[static_cast<size_t>(shown_)]) Telas[static_cast<size_t>(shown_)]->SetActive(true);
}

}  // namespace game
