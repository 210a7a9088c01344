#pragma once
// Marks the root of a networked object: its network id, its owner, whether it is a player
// object, and the template it was built from (so that every peer builds the same object). Only
// the server spawns and despawns; clients receive copies.
#include <cstdint>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "net/protocol/Protocol.h"

namespace net {

class NetworkBehaviour;
class NetworkManager;
class NetworkTransform;
class Session;

class NetworkObject final : public engine::MonoBehaviour {
public:
    uint64_t NetworkObjectId() const { return networkId_; }
    ClientId OwnerClientId() const { return owner_; }
    bool IsSpawned() const { return spawned_; }
    bool IsPlayerObject() const { return playerObject_; }
    bool IsOwner() const;
    bool IsLocalPlayer() const;
    bool IsOwnedByServer() const { return owner_ == kServerClientId; }
    bool DestroyWithScene() const { return destroyWithScene_; }
    // The registered template this object was built from (0 when it was not).
    uint32_t templateId() const { return templateId_; }

    // Server only. The server owns the object.
    bool Spawn(bool destroyWithScene = false);
    // Server only. `clientId` owns the object.
    bool SpawnWithOwnership(ClientId clientId, bool destroyWithScene = false);
    // Server only. The object becomes `clientId`'s player object, owned by it.
    bool SpawnAsPlayerObject(ClientId clientId, bool destroyWithScene = false);
    // Server only. Removes the object from every client; destroys it here too unless told not to.
    void Despawn(bool destroy = true);

    // The networked components of the object, in their wire order (depth-first, components in
    // the order they were added). Entries read empty once a component is destroyed.
    const std::vector<engine::Ref<NetworkBehaviour>>& behaviours() const { return behaviours_; }
    NetworkTransform* networkTransform() const;

protected:
    void OnDestroy() override;

private:
    friend class NetworkManager;
    friend class Session;
    bool SpawnInternal(ClientId owner, bool player, bool destroyWithScene);
    void CollectBehaviours();
    NetworkManager* manager() const;

    uint64_t networkId_ = 0;
    ClientId owner_ = kServerClientId;
    uint32_t templateId_ = 0;
    bool spawned_ = false;
    bool playerObject_ = false;
    bool destroyWithScene_ = false;
    std::vector<engine::Ref<NetworkBehaviour>> behaviours_;
    engine::Ref<NetworkTransform> transform_;
    // Server: remote clients that have received the spawn.
    std::vector<ClientId> observers_;
};

}  // namespace net
