#pragma once
// A piece entry of the workshop's list and the purchase. Tapping a piece that the player owns
// (or that costs nothing) puts it on the bike for every player and opens the colour selector for
// its paint slots; a piece not owned yet is bought first through the wallet, and only once paid
// is it shown to the others. A tap that the balance cannot pay leaves the bike as it was and says
// the price. Opening a group's list previews its last piece on the owner's screen only.
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/workshop/Category.h"

namespace game {

class PieceHolder : public engine::MonoBehaviour {
public:
    static constexpr const char* kOwnedLabel = "Adquirida";

    engine::Ref<ModPiece> piece;
    engine::Ref<Category> thisCategory;
    int index = 0;                       // the piece's position in its group
    engine::Ref<engine::ui::Text> text;  // the price label

    void Start() override;
    // The entry's button.
    void SetPiece();
    // The price label's text: the price in the money label's format, or kOwnedLabel.
    static std::string PriceLabel(const ModPiece& p, bool owned);
};

}  // namespace game
