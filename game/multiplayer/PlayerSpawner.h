#pragma once
// Every client's first player object: asks the server to create the bike stored under "IdBike"
// at a random spawn point as that client's player object.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"

namespace game {

class PlayerSpawner : public net::NetworkBehaviour {
public:
    // Every object tagged "Spawner", in scene search order; refreshed by each instance at start.
    static inline std::vector<engine::Ref<engine::GameObject>> spawners;
    std::vector<uint32_t> templates;  // bike template ids, garage order

    static constexpr uint32_t kSpawnPlayerId = 3411413528u;
    // (playerId, motoID, spawner). The server refuses a playerId other than the sender's own id,
    // and a bike or spawn index outside its lists, with a logged error.
    net::ServerCall<uint64_t, int32_t, int32_t> SpawnPlayer{
        this, kSpawnPlayerId, "SpawnPlayer",
        [this](const net::ServerCallParams& p, uint64_t playerId, int32_t motoID, int32_t spawner) {
            OnSpawnPlayer(p, playerId, motoID, spawner);
        }};

    void Start() override;
    // The spawn index drawn for N spawn points: 0..N-1, each equally likely (N <= 1 gives 0).
    static int DrawSpawnIndex(int count);
    // A spawn point counts as taken while a player's bike is this close to it (m).
    static constexpr float kOccupiedRadius = 3.0f;
    // The point a bike is created at: `wanted` when it is free, else the next free one in list
    // order (wrapping), else `wanted` when every point is taken. `occupied` says whether a point
    // has a bike on it.
    static int ChooseFreePoint(int wanted, int count, const std::function<bool(int)>& occupied);

private:
    void OnSpawnPlayer(const net::ServerCallParams& p, uint64_t playerId, int32_t motoID, int32_t spawner);
};

}  // namespace game
