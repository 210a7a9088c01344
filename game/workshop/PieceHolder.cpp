#include "game/workshop/PieceHolder.h"

#include "game/economy/MoneyFormat.h"
#include "game/player/Wallet.h"
#include "game/workshop/OficinaColorPickerController.h"
#include "game/workshop/OficinaDropdownController.h"
#include "game/workshop/OficinaMenu.h"
#include "game/workshop/OficinaSave.h"

using namespace engine;

namespace game {

namespace {
// The bike the piece belongs to (its workshop controller), or null.
OficinaController* BikeOf(const ModPiece& p) {
    return p.gameObject()->GetComponentInParent<OficinaController>();
}

bool Owned(const ModPiece& p, const Category& c) {
    if (p.value <= 0) return true;
    OficinaController* bike = BikeOf(p);
    return bike && OficinaSave::IsOwned(bike->bikeId, c.categoryName, p.pieceName);
}

// Publishes the colours of the piece painted last, and keeps the loadout.
void PublishLast(OficinaShared& shared) {
    ModPiece* last = shared.lastPiece.get();
    if (!last) return;
    last->ColorsUpdate();
    if (OficinaController* bike = BikeOf(*last)) OficinaSave::Store(*bike);
}
}  // namespace

std::string PieceHolder::PriceLabel(const ModPiece& p, bool owned) {
    return owned ? kOwnedLabel : FormatMoney(p.value);
}

void PieceHolder::Start() {
    PublishLast(engine().module<OficinaShared>());
    ModPiece* p = thisCategory ? thisCategory->piece(index) : nullptr;
    if (!p) return;
    // The entries start in list order, so the owner's screen ends up showing the group's last
    // piece: a look at it, not a purchase; the other players keep seeing the active piece.
    thisCategory->Preview(index);
    if (text) text->text = PriceLabel(*p, Owned(*p, *thisCategory));
}

void PieceHolder::SetPiece() {
    OficinaShared& shared = engine().module<OficinaShared>();
    PublishLast(shared);
    ModPiece* p = thisCategory ? thisCategory->piece(index) : nullptr;
    if (!p) return;
    OficinaMenu* menu = shared.menu.get();
    OficinaController* bike = BikeOf(*p);
    if (!Owned(*p, *thisCategory)) {
        // Not owned yet: the bike changes only once the piece is paid for.
        if (!Wallet::CanAfford(p->value)) {
            if (menu)
                menu->SetNotice("Saldo insuficiente: " + p->pieceName + " custa " + FormatMoney(p->value));
            return;
        }
        // Paid and recorded as bought in one stored change: never the money without the piece,
        // nor the piece without the money, whatever fails or however the game ends.
        const std::string group = thisCategory->categoryName;
        if (!bike || !Wallet::Purchase(p->value, Str("oficina: ", group, " ", p->pieceName), [&] {
                return OficinaSave::MarkOwned(bike->bikeId, group, p->pieceName);
            })) {
            if (menu) menu->SetNotice("A compra não pôde ser guardada; nada foi cobrado");
            return;
        }
        if (text) text->text = PriceLabel(*p, true);
    }
    if (menu) menu->SetNotice("");
    thisCategory->Show(index);
    if (bike) OficinaSave::Store(*bike);

    OficinaDropdownController* dropdown = shared.dropdown.get();
    if (dropdown) dropdown->SetOptions(p);
    bool paintable = p->Slot(0) || p->Slot(1);
    if (paintable && dropdown)
        if (OficinaColorPickerController* picker = shared.colorPicker.get())
            picker->UpdateController(dropdown->SelectedSlot(), p);
    if (menu && menu->ColorSelector) menu->ColorSelector->SetActive(paintable);
    shared.lastPiece = p;
}

}  // namespace game
