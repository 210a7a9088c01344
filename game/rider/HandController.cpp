/*
 * Gathers the joints below the hand once at start by depth-first recursion, then resets their
 * local rotations in every LateUpdate while the hand is held open.
 */
#include "game/rider/HandController.h"

using namespace engine;

namespace game {

void HandController::Start() {
    for (Transform* child : transform()->children()) GetFingers(child);
}

void HandController::GetFingers(Transform* t) {
    fingers.push_back(t);
    for (Transform* child : t->children()) GetFingers(child);
}

void HandController::OpenHands() {
    for (auto& f : fingers)
        if (f) f->setLocalRotation(Quaternion::identity());
}

void HandController::LateUpdate() {
    if (isHandOpen) OpenHands();
}

}  // namespace game
