/*
 * Looks up the local bike and its tricks controller afresh on each call, then writes the index to
 * Active. Without a bike or with an index out of range, it logs and leaves the selection alone.
 */
#include "game/rider/ChangeTrick.h"

#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"
#include "game/rider/TricksController.h"

using namespace engine;

namespace game {

void ChangeTrick::SelectTrick(int value) {
    MotoController* bike = LocalPlayer::Bike().get();
    auto* tc = bike ? bike->GetComponentInChildren<TricksController>(true) : nullptr;
    if (!tc) {
        Debug::LogError(Str("ChangeTrick: no local bike with tricks; trick ", value, " not selected"));
        return;
    }
    // The size is cast to int because an unsigned comparison would turn -1 into a huge number and
    // refuse it. With 4 tricks, -1 to 3 pass.
    if (value < -1 || value >= static_cast<int>(tc->tricks.size())) {
        Debug::LogError(Str("ChangeTrick: no trick ", value, " on this bike (", tc->tricks.size(),
                            " tricks); the selection stays ", tc->Active.value()));
        return;
    }
    tc->Active.setValue(value);
}

}  // namespace game
