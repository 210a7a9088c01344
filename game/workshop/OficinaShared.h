#pragma once
// What the workshop's components share in one game: the local player's workshop controller and
// its camera values, whether the local player is in the workshop, and the scene's workshop
// components. One per engine, so that two peers run side by side in one process (tests) without
// seeing each other's values.
#include "engine/core/Engine.h"
#include "engine/ui/FreeLookCamera.h"

namespace game {

class OficinaController;
class OficinaSystem;
class OficinaMenu;
class OficinaDropdownController;
class OficinaColorPickerController;
class ModPiece;

struct OficinaShared final : engine::Module {
    explicit OficinaShared(engine::Engine& e) : Module(e) {}

    engine::Ref<OficinaController> Owner;                // the local player's bike; empty until it starts
    engine::Ref<engine::Transform> pivoCamera;           // the local bike's "pivo camera"
    engine::Ref<engine::ui::FreeLookCamera> CMFreelook;  // the rig on its "CM FreeLook1"
    float realRadius = 0, realHeight = 0;                // m, the rig's middle orbit as built
    engine::Vector3 realPivoPosition;                    // m, the pivot's local position as built
    bool isOnOficina = false;                            // the local player is in the workshop

    engine::Ref<OficinaSystem> system;                      // the scene's workshop (first created)
    engine::Ref<OficinaMenu> menu;                          // the workshop's list panel (first started)
    engine::Ref<OficinaDropdownController> dropdown;        // the slot dropdown (first created)
    engine::Ref<OficinaColorPickerController> colorPicker;  // the colour picker link (first created)
    engine::Ref<ModPiece> lastPiece;  // the piece bought or chosen last, published when the player moves on

    // The current engine's values.
    static OficinaShared& Get() { return engine::Engine::current().module<OficinaShared>(); }
};

}  // namespace game
