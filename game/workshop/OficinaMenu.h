#pragma once
// The workshop overlay's list panel: the bike's piece groups, or one group's pieces with name,
// thumbnail and price. Entries are built from two templates into `ContentsPanel`; tapping a group
// entry opens its piece list, tapping a piece entry chooses (and, when not owned yet, buys) it.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/workshop/Category.h"
#include "game/workshop/OficinaController.h"

namespace game {

class OficinaMenu : public engine::MonoBehaviour {
public:
    engine::Template categoriaTemplate;  // a button with a text label and a CategoryHolder
    engine::Template PieceTemplate;      // a button with a text label, a picture on child 1 and a PieceHolder
    engine::Ref<engine::GameObject> ContentsPanel;  // receives the entries
    engine::Ref<engine::GameObject> ColorSelector;  // the colour selector panel with the picker
    engine::Ref<engine::ui::Text> notice;           // tells why a tap did nothing (a price above the balance)
    bool onPieces = false;                          // a piece list is showing
    std::vector<engine::Ref<engine::GameObject>> Contents;
    engine::Ref<OficinaController> player;
    engine::Ref<Category> openCategory;  // the group whose pieces are listed

    // The scene's menu (the first one started), or null.
    static OficinaMenu* Instance();

    void Start() override;
    void OnDestroy() override;
    void GetCategorias();
    void GetPieces(Category* c);
    void SetNotice(const std::string& text);
    // Every group of the bike shows its active piece again (ends the previews of a piece list).
    void EndPreviews();

private:
    void Clear();
};

}  // namespace game
