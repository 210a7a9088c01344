/*
 * Shows or hides the bag whenever the networked isOnDelivery changes, and once at start for the
 * value already held.
 */
#include "game/delivery/DeliveryController.h"

namespace game {

void DeliveryController::Awake() {
    isOnDelivery.OnValueChanged.AddListener([this](bool, bool now) { ShowBag(now); });
}

void DeliveryController::Start() {
    if (IsOwner()) Instance = this;
    ShowBag(isOnDelivery.value());
}

void DeliveryController::ShowBag(bool on) {
    if (bag) bag->SetActive(on);
}

}  // namespace game
