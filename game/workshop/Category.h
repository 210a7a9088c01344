#pragma once
// One group of alternative pieces of a bike (exhausts, seats...): exactly one of them is shown.
// The owner writes the replicated `active` (the position of the shown piece); every peer shows
// that piece and hides the others. An `active` outside the pieces (a faulty or hostile peer) is
// refused with a logged error and the piece shown stays.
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
    // The piece shown now on this peer (-1 before the group has started).
    int shown() const { return shown_; }
    ModPiece* piece(int index) const;

private:
    uint64_t listener_ = 0;
    int shown_ = -1;
};

}  // namespace game
