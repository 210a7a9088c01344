/*
 * Runs on both ends of one server call. The owning client's instance reads its stored bike, draws
 * a spawn index and sends both with its own id. The server then checks sender, bike, spawn point
 * and template in turn, and creates the bike only when all four hold.
 */
#include "game/multiplayer/PlayerSpawner.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

using namespace engine;

namespace game {

int PlayerSpawner::DrawSpawnIndex(int count) {
    return Random::Range(0, count - 1);
}

void PlayerSpawner::Start() {
    // The list is static, so it must be emptied first or each further instance would add every
    // point again.
    spawners.clear();
    for (GameObject* s : GameObject::FindGameObjectsWithTag("Spawner")) spawners.emplace_back(s);
    // This comes after the list is filled because instances owned by others need the points too:
    // the server checks and looks up the received index in its own list.
    if (!IsOwner()) return;
    SpawnPlayer(OwnerClientId(), PlayerPrefs::GetInt(prefkeys::kIdBike, 0),
                DrawSpawnIndex(static_cast<int>(spawners.size())));
}

void PlayerSpawner::OnSpawnPlayer(const net::ServerCallParams& p, uint64_t playerId, int32_t motoID,
                                  int32_t spawner) {
    if (playerId != p.senderClientId) {
        Debug::LogError(Str("SpawnPlayer from client ", p.senderClientId, " names player ", playerId,
                            "; a client spawns only its own bike; refused"));
        return;
    }
    if (motoID < 0 || motoID >= static_cast<int32_t>(templates.size())) {
        Debug::LogError(Str("SpawnPlayer: bike ", motoID, " is not one of the ", templates.size(),
                            " bikes; client ", playerId, " gets no bike"));
        return;
    }
    // The range test must come first, as it guards the lookup; a listed point whose object is gone
    // is refused as well.
    if (spawner < 0 || spawner >= static_cast<int32_t>(spawners.size()) ||
        !spawners[static_cast<size_t>(spawner)]) {
        Debug::LogError(Str("SpawnPlayer: spawn point ", spawner, " is not one of the ", spawners.size(),
                            " spawn points; client ", playerId, " gets no bike"));
        return;
    }
    net::NetworkManager* manager = networkManager();
    const Template* t = manager ? manager->FindTemplate(templates[static_cast<size_t>(motoID)]) : nullptr;
    if (!t) {
        Debug::LogError(Str("SpawnPlayer: the template of bike ", motoID, " is not registered; client ",
                            playerId, " gets no bike"));
        return;
    }
    Transform* at = spawners[static_cast<size_t>(spawner)]->transform();
    GameObject* bike = Instantiate(*t, at->position(), at->rotation());
    if (auto* o = bike->GetComponent<net::NetworkObject>()) o->SpawnAsPlayerObject(playerId, false);
}

}  // namespace game
