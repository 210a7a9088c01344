/*
 * Copies the group's viewpoint, orbit height and radius to the workshop's shared camera objects,
 * then opens the group in the menu; a shared object that is absent just has its step skipped.
 */
#include "game/workshop/CategoryHolder.h"

#include "game/workshop/OficinaMenu.h"

using namespace engine;

namespace game {

void CategoryHolder::GetPieces() {
    if (!Category) return;
    OficinaShared& shared = engine().module<OficinaShared>();
    if (shared.pivoCamera && Category->pivoPosition)
        shared.pivoCamera->setPosition(Category->pivoPosition->position());
    if (shared.CMFreelook) {
        shared.CMFreelook->orbits[1].height = Category->height;
        shared.CMFreelook->orbits[1].radius = Category->radius;
    }
    if (OficinaMenu* menu = shared.menu.get()) menu->GetPieces(Category.get());
}

}  // namespace game
