#pragma once
// The delivery state of a bike: whether its player carries a package, and the bag shown on the
// bike while they do.
#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class DeliveryController : public net::NetworkBehaviour {
public:
    // The local player's own controller; set when an owned controller starts, never cleared.
    static inline engine::Ref<DeliveryController> Instance;

    engine::Ref<engine::GameObject> bag;  // bag model on this bike; may be absent
    net::NetworkVariable<bool> isOnDelivery{this, "isOnDelivery", false};

    void Awake() override;
    void Start() override;

private:
    void ShowBag(bool on);
};

}  // namespace game
