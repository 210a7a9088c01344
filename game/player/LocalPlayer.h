#pragma once
// The local player's handles: the bike this peer rides and the delivery state on it. Each is set
// by the owned component when it starts and cleared when it is destroyed; both read as empty while
// this peer has no bike (menus, before spawning, after despawning).
#include "engine/core/Object.h"

namespace game {

class MotoController;
class DeliveryController;

class LocalPlayer {
public:
    static engine::Ref<MotoController> Bike();
    static engine::Ref<DeliveryController> Delivery();

    // Called by the owned components themselves: set on start, set to nullptr on destroy while
    // the handle still names them (so a newer bike's handle stays).
    static void SetBike(engine::Ref<MotoController> bike);
    static void SetDelivery(engine::Ref<DeliveryController> delivery);
};

}  // namespace game
