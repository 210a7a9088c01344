/*
 * On start, destroys the listed parts on a copy this app does not own, skipping references already
 * empty.
 */
#include "game/multiplayer/RemoveComponents.h"

using namespace engine;

namespace game {

void RemoveComponents::Start() {
    if (IsOwner()) return;
    for (auto& c : components)
        if (c) Destroy(c.get());
    for (auto& o : objects)
        if (o) Destroy(o.get());
}

}  // namespace game
