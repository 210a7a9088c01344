#pragma once
// The workshop's slot dropdown: one option per paint slot of the piece being painted
// ("Primária", "Secundária"); choosing one moves the colour picker to that slot's colour.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Dropdown.h"
#include "game/workshop/ModPiece.h"

namespace game {

class OficinaDropdownController : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Dropdown> dropdown;  // on the same object, found at creation
    engine::Ref<ModPiece> piece;                 // the piece whose slots are listed
    std::vector<int> slots;                      // per option: 0 primary, 1 secondary

    static OficinaDropdownController* Instance();

    void Awake() override;
    void OnDestroy() override;
    // The text of the selected option ("" with none).
    std::string GetValue() const;
    // The slot of the selected option (0 primary, 1 secondary); -1 with no options.
    int SelectedSlot() const;
    // Lists the enabled slots of `p` (primary first); the selection returns to the first.
    void SetOptions(ModPiece* p);
    // The dropdown's value-changed event.
    void SelectMaterial(int index);
};

}  // namespace game
