#include "game/rider/TricksController.h"

#include "game/bike/MotoController.h"

using namespace engine;

namespace game {

Trick* TricksController::At(int32_t i) const {
    if (i < 0 || i >= static_cast<int32_t>(tricks.size()) || !tricks[i]) {
        Debug::LogError(Str("TricksController on ", gameObject()->name, ": no trick ", i, " (", tricks.size(),
                            " tricks)"));
        return nullptr;
    }
    return tricks[i].get();
}

void TricksController::Start() {
    listener_ =
        Active.OnValueChanged.AddListener([this](int32_t last, int32_t curr) { OnChange(last, curr); });
    subscribed_ = true;
    for (auto& t : tricks)
        if (t) t->gameObject()->SetActive(false);
    OnChange(-1, Active.value());
}

void TricksController::OnDestroy() {
    if (subscribed_) Active.OnValueChanged.RemoveListener(listener_);
    subscribed_ = false;
}

void TricksController::OnChange(int32_t last, int32_t curr) {
    if (last != -1)
        if (Trick* t = At(last)) t->gameObject()->SetActive(false);
    // The bike controller keeps its own copy of the selection (it holds the pedals still on a
    // wheelie with a trick on).
    if (auto* mt = GetComponentInParent<MotoController>()) mt->activeTrickIndex = -1;
    if (curr == -1) return;
    Trick* t = At(curr);
    if (!t) return;
    t->gameObject()->SetActive(true);
    // Records the limbs' normal places and leaves the rider in the normal pose.
    t->StartAnimation();
    t->StopAnimation();
    if (auto* mt = GetComponentInParent<MotoController>()) mt->activeTrickIndex = curr;
}

}  // namespace game
