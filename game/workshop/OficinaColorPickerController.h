#pragma once
// Links the workshop's colour picker to the slot chosen in the slot dropdown: every picked colour
// is painted at once into that slot's material, on this screen only (the piece publishes it when
// the player moves on).
#include "engine/core/Engine.h"
#include "engine/ui/ColorPicker.h"
#include "game/workshop/ModPiece.h"

namespace game {

class OficinaColorPickerController : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::ColorPicker> picker;  // on the same object, found at creation

    static OficinaColorPickerController* Instance();

    void Awake() override;
    void OnDestroy() override;
    // The picker's colour-changed event.
    void ChangeColorFalse(engine::Color colour);
    // Moves the picker to the colour of slot `slot` (1 secondary, else primary) of `p`.
    void UpdateController(int slot, ModPiece* p);
};

}  // namespace game
