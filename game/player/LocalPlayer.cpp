/*
 * Keeps both handles in variables shared by the whole process and returns copies of them. The
 * setters replace without comparing, so the last call wins.
 */
#include "game/player/LocalPlayer.h"

namespace game {
namespace {

engine::Ref<MotoController> g_bike;
engine::Ref<DeliveryController> g_delivery;

}  // namespace

engine::Ref<MotoController> LocalPlayer::Bike() {
    return g_bike;
}
engine::Ref<DeliveryController> LocalPlayer::Delivery() {
    return g_delivery;
}
void LocalPlayer::SetBike(engine::Ref<MotoController> bike) {
    g_bike = std::move(bike);
}
void LocalPlayer::SetDelivery(engine::Ref<DeliveryController> delivery) {
    g_delivery = std::move(delivery);
}

}  // namespace game
