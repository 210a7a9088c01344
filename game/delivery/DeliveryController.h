#pragma once
// The delivery state of a bike: whether its player carries a package, and the bag shown on the
// bike while they do. The owned one is the local player's (LocalPlayer::Delivery()).
#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class DeliveryController : public net::NetworkBehaviour {
public:
    engine::Ref<engine::GameObject> bag;  // bag model on this bike; may be absent
    net::NetworkVariable<bool> isOnDelivery{this, "isOnDelivery", false};

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ShowBag(bool on);
};

}  // namespace game
