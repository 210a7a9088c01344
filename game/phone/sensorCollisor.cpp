/*
 * Trigger events keep the record of the card inside, and a spawn trigger passes its column on to
 * the machine's addObj.
 */
#include "game/phone/sensorCollisor.h"

#include "engine/physics/Collider2D.h"
#include "game/phone/controleCartas.h"

using namespace engine;

namespace game {

void sensorCollisor::OnTriggerEnter2D(Collider2D& other) {
    GameObject* card = other.gameObject();
    // A card taken out of play this frame (hidden, waiting for its destroy) no longer counts.
    if (!card->activeInHierarchy() || card->destroyRequested()) return;
    collision = true;
    objOfCol = card;
    // The card is remembered before the machine is looked up, so the same card entering twice in a
    // row asks for one new card at most.
    if (createOrNot && spawnedFor_.get() != card) {
        spawnedFor_ = card;
        if (auto* machine = objCartas ? objCartas->GetComponent<controleCartas>() : nullptr)
            machine->addObj(index);
    }
}

void sensorCollisor::OnTriggerExit2D(Collider2D&) {
    objOfCol = nullptr;
    collision = false;
}

void sensorCollisor::organize() {
    if (GameObject* card = objOfCol.get(); card && !card->destroyRequested()) {
        Vector3 here = transform()->position();
        Vector3 p = card->transform()->position();
        // Only x and y come from the cell; the card keeps its own z.
        card->transform()->setPosition({here.x, here.y, p.z});
    } else {
        collision = false;
        objOfCol = nullptr;
    }
}

}  // namespace game
