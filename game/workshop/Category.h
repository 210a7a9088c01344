#pragma once
// One group of alternative pieces of a bike (exhausts, seats...): exactly one of them is shown.
// The owner writes the replicated `active` (the position of the shown piece); every peer shows
// that piece and hides the others. An `active` outside the pieces (a faulty or hostile peer) is
// refused with a logged error and the piece shown stays.
//
// The owner may also preview a piece: it shows on the owner's screen only, `active` (what every
// other player sees, and what is stored) stays, and any change of `active` or EndPreview puts the
// active piece back. The workshop previews the last piece of a group whose list is open.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/workshop/ModPiece.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class Category : public net::NetworkBehaviour {
public:
    std::string categoryName;                   // the label in the workshop's group list
    std::vector<engine::Ref<ModPiece>> pieces;  // the alternatives, in menu order
    net::NetworkVariable<int32_t> active{this, "active", 0};
    engine::Ref<engine::Transform> pivoPosition;  // where the workshop camera's pivot goes for this group
    float radius = 3;  // m, the workshop camera's middle orbit radius for this group
    float height = 1;  // m, its height

    void Start() override;
    void OnDestroy() override;
    void OnChange(int32_t last, int32_t current);

    // Owner: shows piece `index` for every player. False (with a logged error) when the index
    // is not a piece of the group or this peer does not own the bike.
    bool Show(int index);
    // Owner: shows piece `index` on this screen only, until `active` changes or EndPreview.
    void Preview(int index);
    // Shows the active piece again when another one is previewed.
    void EndPreview();
    bool previewing() const { return shown_ >= 0 && shown_ != active.value(); }
    // The piece shown now on this peer (-1 before the group has started).
    int shown() const { return shown_; }
    ModPiece* piece(int index) const;

private:
    void ShowOnly(int index);
    uint64_t listener_ = 0;
    int shown_ = -1;
};

}  // namespace game
