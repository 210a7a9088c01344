/*
 * Keeps a list of slot numbers in step with the dropdown's options, so that a selected index can
 * be turned into a paint slot and passed on to the colour picker controller.
 */
#include "game/workshop/OficinaDropdownController.h"

#include "game/workshop/OficinaColorPickerController.h"
#include "game/workshop/OficinaShared.h"

using namespace engine;

namespace game {

OficinaDropdownController* OficinaDropdownController::Instance() {
    return OficinaShared::Get().dropdown.get();
}

void OficinaDropdownController::Awake() {
    dropdown = GetComponent<ui::Dropdown>();
    if (!dropdown)
        Debug::LogError(Str("OficinaDropdownController on '", gameObject()->name, "' has no Dropdown"));
    OficinaShared& shared = engine().module<OficinaShared>();
    if (!shared.dropdown) shared.dropdown = this;
}

void OficinaDropdownController::OnDestroy() {
    OficinaShared* shared = engine().findModule<OficinaShared>();
    if (shared && shared->dropdown.get() == this) shared->dropdown = nullptr;
}

std::string OficinaDropdownController::GetValue() const {
    return dropdown ? dropdown->selectedText() : "";
}

int OficinaDropdownController::SelectedSlot() const {
    if (!dropdown || slots.empty()) return -1;
    int v = dropdown->value();
    // Index and slot can differ: for a piece with only the secondary slot, slots is {1}, so option
    // 0 gives slot 1. An index outside the list gives -1.
    return v >= 0 && v < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(v)] : -1;
}

void OficinaDropdownController::SetOptions(ModPiece* p) {
    piece = p;
    slots.clear();
    std::vector<std::string> names;
    for (int slot : {0, 1})
        if (p && p->Slot(slot)) {
            slots.push_back(slot);
            names.push_back(slot == 0 ? ModPiece::kPrimaryName : ModPiece::kSecondaryName);
        }
    // By now piece and slots already describe the new piece, even when there is no dropdown to
    // fill.
    if (!dropdown) return;
    dropdown->ClearOptions();
    dropdown->AddOptions(names);
    dropdown->RefreshShownValue();
}

// The index from the event is not used; SelectedSlot reads the dropdown's own value and maps it.
void OficinaDropdownController::SelectMaterial(int) {
    if (OficinaColorPickerController* picker = engine().module<OficinaShared>().colorPicker.get())
        picker->UpdateController(SelectedSlot(), piece.get());
}

}  // namespace game
