/*
 * Looks up the local bike afresh each frame, so the labels fall back to 0 and "-" whenever there
 * is none.
 */
#include "game/hud/RidingHud.h"

#include <cmath>
#include <string>

#include "engine/ui/Text.h"
#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"

using namespace engine;

namespace game {

int RidingHud::KilometresPerHour(float metresPerSecond) {
    if (!(metresPerSecond > 0)) return 0;  // also NaN
    // The cap keeps even an infinite speed within the range of int. For example, 21.7 m/s times
    // 3.6 is 78.12, shown as 78.
    return static_cast<int>(std::lround(std::fmin(metresPerSecond * 3.6f, 9999.0f)));
}

void RidingHud::Update() {
    MotoController* bike = LocalPlayer::Bike().get();
    if (speedText) speedText->text = std::to_string(bike ? KilometresPerHour(bike->GetSpeed()) : 0);
    if (!gearText) return;
    if (!bike) {
        gearText->text = "-";
        return;
    }
    if (bike->currGear() > 0) shownGear_ = bike->currGear();
    gearText->text = bike->isReversing ? "R" : std::to_string(shownGear_);
}

}  // namespace game
