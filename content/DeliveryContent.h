#pragma once
// The delivery missions' content: the pick-up and drop-off markers, the delivery bag on a bike and
// the loose bag it drops, and the delivery screen (buttons and balance) of the play scene.
#include "engine/core/Engine.h"

namespace content {

struct BikeData;

namespace deliveryparts {
inline constexpr const char* kCanvas = "Entregas";
inline constexpr const char* kPickUpButton = "Coletar";
inline constexpr const char* kDeliverButton = "Entregar";
inline constexpr const char* kMoney = "Dinheiro";
inline constexpr const char* kPickUpMarker = "MarcadorColeta";
inline constexpr const char* kDropOffMarker = "MarcadorEntrega";
inline constexpr const char* kBag = "Bag";
inline constexpr const char* kDroppedBag = "DroppedBag";
}  // namespace deliveryparts

// A marker on the ground with a package over it; child 1 is the distance label.
engine::Template PickUpMarkerTemplate();
// A floating target whose root is the distance label.
engine::Template DropOffMarkerTemplate();
// The loose bag a bike drops when its rider falls off while carrying a package.
engine::Template DroppedBagTemplate();
// Puts the (hidden) delivery bag on the bike behind the seat and gives the bike's status the
// loose bag to drop.
void AddDeliveryBag(engine::GameObject& bikeRoot, const BikeData& data);

// The delivery screen and the mission loop over the town's pick-up and drop-off points (children
// of "PickUpPoints" and "DropOffPoints" under `town`; none when the town is missing).
engine::GameObject* BuildDeliveries(engine::GameObject* town);

}  // namespace content
