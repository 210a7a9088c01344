/*
 * Shows the bag from the networked delivery flag: Awake subscribes to later changes, and Start
 * applies the value already there, which a change listener alone would miss.
 */
#include "game/delivery/DeliveryController.h"

#include "game/player/LocalPlayer.h"

namespace game {

void DeliveryController::Awake() {
    isOnDelivery.OnValueChanged.AddListener([this](bool, bool now) { ShowBag(now); });
}

void DeliveryController::Start() {
    if (IsOwner()) LocalPlayer::SetDelivery(this);
    ShowBag(isOnDelivery.value());
}

void DeliveryController::OnDestroy() {
    // Another controller may have been registered since, so only the one still registered clears
    // the slot.
    if (LocalPlayer::Delivery().get() == this) LocalPlayer::SetDelivery(nullptr);
}

void DeliveryController::ShowBag(bool on) {
    if (bag) bag->SetActive(on);
}

}  // namespace game
