#pragma once
// The workshop's stored progress, per bike: the pieces bought, the piece shown in each group and
// the colours of every piece painted. Kept as one JSON text under the preference "Oficina",
// written at the moment it changes, so bought pieces stay bought and the next ride starts with
// the loadout the player left. Pieces and groups are named, not numbered, so that new pieces in
// the bike data leave a stored loadout valid; names that no longer exist are skipped.
//
//   {"street160": {"owned": ["Escapamento/Duplo"], "active": {"Escapamento": "Duplo"},
//                  "colors": {"Escapamento/Duplo": {"primary": [r, g, b, a], "secondary": [...]}}}}
//
// A stored text that cannot be read is logged and kept under "OficinaIlegivel" before anything
// new replaces it.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/player/PrefKeys.h"

namespace game {

class Category;
class OficinaController;

struct OficinaSave {
    static constexpr const char* kKey = prefkeys::kOficina;
    static constexpr const char* kUnreadableKey = prefkeys::kOficinaUnreadable;

    static bool IsOwned(const std::string& bikeId, const std::string& group, const std::string& piece);
    // Records a bought piece; false (logged by the store) when it could not be stored.
    static bool MarkOwned(const std::string& bikeId, const std::string& group, const std::string& piece);
    // Stores the bike's shown pieces and the colours of the pieces set up on this peer.
    static void Store(const OficinaController& bike);
    // Owner: shows the stored pieces that the player owns and gives the pieces their stored colours.
    static void Restore(const std::string& bikeId, const std::vector<engine::Ref<Category>>& categories);
};

}  // namespace game
