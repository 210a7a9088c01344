/*
 * Fills one panel with either the bike's groups or the pieces of one group, rebuilding the entries
 * from templates each time. Both builders clear the old entries and the notice, end the previews,
 * then create an entry per group or piece and hand its holder the objects it stands for. The
 * onPieces flag records which list is showing, and OficinaSystem reads it to decide whether a
 * request to leave goes back to the groups or out of the workshop.
 */
#include "game/workshop/OficinaMenu.h"

#include "engine/ui/Text.h"
#include "game/workshop/CategoryHolder.h"
#include "game/workshop/PieceHolder.h"
#include "game/workshop/PieceImage.h"

using namespace engine;

namespace game {

namespace {
// The first text label among the entry's descendants (the button's caption).
ui::Text* FirstText(GameObject* entry) {
    return entry->GetComponentInChildren<ui::Text>(true);
}
}  // namespace

OficinaMenu* OficinaMenu::Instance() {
    return OficinaShared::Get().menu.get();
}

void OficinaMenu::Start() {
    OficinaShared& shared = engine().module<OficinaShared>();
    // Read once, here; without a local bike the group list stays empty.
    player = shared.Owner;
    if (!player) Debug::LogError("OficinaMenu: the workshop opened without a local bike");
    GetCategorias();
    if (!shared.menu) shared.menu = this;
}

void OficinaMenu::OnDestroy() {
    OficinaShared* shared = engine().findModule<OficinaShared>();
    if (shared && shared->menu.get() == this) shared->menu = nullptr;
}

void OficinaMenu::Clear() {
    for (auto& e : Contents)
        if (e) {
            e->SetActive(false);  // gone from the panel now; destroyed at the end of the frame
            Destroy(e.get());
        }
    Contents.clear();
}

void OficinaMenu::SetNotice(const std::string& t) {
    if (!notice) return;
    notice->text = t;
    // An empty text hides the label, which is how both list builders drop an old notice.
    notice->gameObject()->SetActive(!t.empty());
}

void OficinaMenu::EndPreviews() {
    if (!player) return;
    for (auto& c : player->categories)
        if (c) c->EndPreview();
}

void OficinaMenu::GetCategorias() {
    Clear();
    SetNotice("");
    EndPreviews();  // a piece looked at but not chosen leaves the bike
    openCategory = nullptr;
    if (player && ContentsPanel) {
        int i = 0;
        for (auto& c : player->categories) {
            if (!c) continue;
            GameObject* entry = Instantiate(categoriaTemplate, ContentsPanel->transform());
            entry->name = Str("Grupo", i++);
            if (ui::Text* label = FirstText(entry)) label->text = c->categoryName;
            if (auto* holder = entry->GetComponent<CategoryHolder>()) holder->Category = c;
            Contents.emplace_back(entry);
        }
    }
    onPieces = false;
    if (ColorSelector) ColorSelector->SetActive(false);
}

void OficinaMenu::GetPieces(Category* c) {
    Clear();
    SetNotice("");
    EndPreviews();
    openCategory = c;
    if (c && ContentsPanel) {
        for (size_t i = 0; i < c->pieces.size(); ++i) {
            ModPiece* p = c->pieces[i].get();
            if (!p) continue;
            GameObject* entry = Instantiate(PieceTemplate, ContentsPanel->transform());
            // Named by position in pieces, so a null piece leaves a gap: with piece 1 missing the
            // entries are Peca0 and Peca2. The holder's index keeps the same position.
            entry->name = Str("Peca", i);
            if (ui::Text* label = FirstText(entry)) label->text = p->pieceName;
            // Has to come before pieceImg is handed to the entry's picture below.
            p->RenderThumbnail();
            Transform* t = entry->transform();
            // The picture sits on the second child; an entry with fewer children is still listed,
            // just without a thumbnail.
            if (t->childCount() > 1)
                if (auto* img = t->GetChild(1)->gameObject()->GetComponent<PieceImage>())
                    img->texture = p->pieceImg;
            if (auto* holder = entry->GetComponent<PieceHolder>()) {
                holder->piece = p;
                holder->index = static_cast<int>(i);
                holder->thisCategory = c;
            }
            Contents.emplace_back(entry);
        }
    }
    onPieces = true;
}

}  // namespace game
