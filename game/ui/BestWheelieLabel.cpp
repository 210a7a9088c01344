/*
 * Refreshes the label every frame from the stored best time, leaving it empty while that is zero.
 */
#include "game/ui/BestWheelieLabel.h"

#include "engine/ui/Text.h"
#include "game/ui/WheelieMeter.h"

using namespace engine;

namespace game {

void BestWheelieLabel::Update() {
    if (!label) return;
    float best = WheelieMeter::StoredBest();
    label->text = best > 0 ? "Melhor grau: " + WheelieMeter::FormatSeconds(best) : "";
}

}  // namespace game
