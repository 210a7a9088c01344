/*
 * Carries colours both ways between the picker and the piece held by the slot dropdown: a picked
 * colour goes to the slot the dropdown reports, and the colour of a newly chosen slot comes back
 * into the picker.
 */
#include "game/workshop/OficinaColorPickerController.h"

#include "game/workshop/OficinaDropdownController.h"
#include "game/workshop/OficinaShared.h"

using namespace engine;

namespace game {

OficinaColorPickerController* OficinaColorPickerController::Instance() {
    return OficinaShared::Get().colorPicker.get();
}

void OficinaColorPickerController::Awake() {
    picker = GetComponent<ui::ColorPicker>();
    if (!picker)
        Debug::LogError(Str("OficinaColorPickerController on '", gameObject()->name, "' has no ColorPicker"));
    OficinaShared& shared = engine().module<OficinaShared>();
    if (!shared.colorPicker) shared.colorPicker = this;
}

void OficinaColorPickerController::OnDestroy() {
    OficinaShared* shared = engine().findModule<OficinaShared>();
    if (shared && shared->colorPicker.get() == this) shared->colorPicker = nullptr;
}

void OficinaColorPickerController::ChangeColorFalse(Color colour) {
    OficinaDropdownController* dropdown = engine().module<OficinaShared>().dropdown.get();
    if (!dropdown || !dropdown->piece) return;
    int slot = dropdown->SelectedSlot();
    // SelectedSlot gives -1 when no option applies, and then neither colour of the piece is
    // touched.
    if (slot == 0)
        dropdown->piece->SetColorPrimary(colour);
    else if (slot == 1)
        dropdown->piece->SetColorSecondary(colour);
    if (picker) picker->startingColor = colour;
}

void OficinaColorPickerController::UpdateController(int slot, ModPiece* p) {
    if (!picker || !p || slot < 0) return;
    Color c = p->SlotColor(slot == 1 ? 1 : 0);
    // Set without the change event, so that showing a slot's colour does not run ChangeColorFalse
    // and paint it straight back.
    picker->SetColorWithoutNotify(c);
    picker->startingColor = c;
}

}  // namespace game
