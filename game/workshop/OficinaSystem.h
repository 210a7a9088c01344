#pragma once
// The workshop of a play scene: its spot, the enter button that shows near it, the overlays, and
// the enter and back actions. The enter button shows while the local bike stands closer than
// kEnterDistance to the spot, its owner is not inside yet and the rider is on the bike. Back
// leaves a piece list first (publishing the colours edited there), then the workshop.
#include <vector>

#include "engine/core/Engine.h"
#include "game/rider/MotoStatus.h"

namespace game {

class OficinaSystem : public engine::MonoBehaviour {
public:
    static constexpr float kEnterDistance = 3;  // m from the spot to the bike's origin

    engine::Ref<engine::GameObject> enterOficinaBtn;
    engine::Ref<engine::GameObject> oficinaPlace;      // the spot: its position and heading are used
    engine::Ref<engine::GameObject> ControllerCanvas;  // the riding controls overlay
    engine::Ref<engine::GameObject> oficinaCanvas;     // the workshop overlay with the menus
    std::vector<engine::Ref<engine::GameObject>> objsToDeactivate;  // hidden while inside
    engine::Ref<MotoStatus> mt;                                     // the local bike's status

    // The scene's workshop (the first one created), or null.
    static OficinaSystem* Instance();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // true: enter (the enter button); false: back (the overlay's back button).
    void EnterOficina(bool value);
};

}  // namespace game
