/*
 * Each frame looks up the bikes afresh, so bikes that join or leave need no registration, and
 * moves and turns the plates of those this app does not own.
 */
#include "game/multiplayer/ShowNames.h"

#include "engine/render/Camera.h"
#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"

using namespace engine;

namespace game {

void ShowNames::Update() {
    Transform* cam = bikeCamera.get();
    if (!cam)
        if (Camera* main = Camera::main()) cam = main->transform();
    for (MotoController* bike : FindObjectsOfType<MotoController>()) {
        if (bike->IsOwner() || !bike->NamePlate || bike->NamePlate->transform()->childCount() == 0) continue;
        Transform* plate = bike->NamePlate->transform()->GetChild(0);
        Vector3 at = bike->transform()->position() + Vector3::up() * kHeight;
        plate->setPosition(at);
        if (LocalPlayer::Bike() && cam) {
            Vector3 forward = at - cam->position();
            // With the camera almost at the plate there is no direction to look along, so the
            // plate keeps its last rotation.
            if (forward.sqrMagnitude() > 1e-6f)
                plate->setRotation(Quaternion::LookRotation(forward, Vector3::up()));
        }
    }
}

}  // namespace game
