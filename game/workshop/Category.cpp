/*
 * Turns the replicated active index into which piece object is visible. Start and each change of
 * active go through OnChange, which checks the index before ShowOnly switches the objects and
 * records shown_. A preview calls ShowOnly directly and leaves active alone, so shown_ and active
 * differ until the preview ends.
 */
#include "game/workshop/Category.h"

using namespace engine;

namespace game {

ModPiece* Category::piece(int index) const {
    if (index < 0 || index >= static_cast<int>(pieces.size())) return nullptr;
    return pieces[static_cast<size_t>(index)].get();
}

void Category::Start() {
    listener_ = active.OnValueChanged.AddListener([this](int32_t l, int32_t c) { OnChange(l, c); });
    if (pieces.empty()) Debug::LogError(Str(Describe(), " '", categoryName, "' has no pieces"));
    // The listener reports changes only, so the starting value has to be applied by hand.
    OnChange(active.value(), active.value());
}

void Category::OnDestroy() {
    active.OnValueChanged.RemoveListener(listener_);
}

void Category::OnChange(int32_t, int32_t current) {
    int index = current;
    if (!piece(index)) {
        Debug::LogError(Str(Describe(), " '", categoryName, "': refused active piece ", current,
                            " (the group has ", pieces.size(), " pieces)"));
        // With three pieces and active at 7, a group already showing piece 2 keeps it, while one
        // just starting falls back to piece 0.
        if (shown_ >= 0) return;  // keep what is shown
        index = 0;                // first set-up: show the first piece
        if (!piece(index)) return;
    }
    ShowOnly(index);
}

void Category::ShowOnly(int index) {
    for (auto& p : pieces)
        if (p) p->gameObject()->SetActive(false);
    pieces[static_cast<size_t>(index)]->gameObject()->SetActive(true);
    shown_ = index;
}

void Category::Preview(int index) {
    if (!IsOwner() || !started() || !piece(index)) return;
    if (index != shown_) ShowOnly(index);
}

void Category::EndPreview() {
    if (previewing() && piece(active.value())) ShowOnly(active.value());
}

bool Category::Show(int index) {
    if (!piece(index)) {
        Debug::LogError(Str(Describe(), " '", categoryName, "': ", index, " is not a piece of the group"));
        return false;
    }
    if (!active.setValue(index)) return false;
    // Writing the value active already holds notifies nobody, so OnChange would not replace the
    // previewed piece.
    EndPreview();  // choosing the active piece again while another is previewed
    return true;
}

}  // namespace game
