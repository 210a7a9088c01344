/*
 * Hands whatever enters the zone to the machine's RemoveCard while status is on.
 */
#include "game/phone/sensorDestroy.h"

#include "engine/physics/Collider2D.h"
#include "game/phone/controleCartas.h"

namespace game {

void sensorDestroy::OnTriggerEnter2D(engine::Collider2D& other) {
    if (status) controleCartas::RemoveCard(other.gameObject());
}

}  // namespace game
