#pragma once
// Base of networked components. It knows the networked object it belongs to (the NetworkObject
// on the object or one of its parents), who owns it, and the replicated variables and
// server-bound calls its members registered, in declaration order.
#include <cstdint>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "net/NetworkVariable.h"
#include "net/ServerCall.h"
#include "net/protocol/Protocol.h"

namespace net {

class NetworkObject;
class NetworkManager;

class NetworkBehaviour : public engine::MonoBehaviour {
public:
    // The networked object this component belongs to; null when there is none.
    NetworkObject* GetNetworkObject() const;
    // The manager of this component's engine; null when there is none.
    NetworkManager* networkManager() const;

    bool IsSpawned() const;
    // The local client owns the object (false until it is spawned).
    bool IsOwner() const;
    // The object is the local client's player object.
    bool IsLocalPlayer() const;
    bool IsOwnedByServer() const;
    bool IsServer() const;
    bool IsClient() const;
    bool IsHost() const;
    ClientId OwnerClientId() const;
    uint64_t NetworkObjectId() const;
    ClientId LocalClientId() const;

    // After Awake, once the object has its network identity (and, on clients, its state).
    virtual void OnNetworkSpawn() {}
    // Before the object leaves the network (despawn, disconnect or shutdown).
    virtual void OnNetworkDespawn() {}

    const std::vector<NetworkVariableBase*>& variables() const { return variables_; }
    const std::vector<ServerCallBase*>& serverCalls() const { return calls_; }
    ServerCallBase* FindServerCall(uint32_t id) const;
    // Position among the object's networked components (the wire address of this component).
    uint32_t behaviourIndex() const { return behaviourIndex_; }

    // State that travels with the spawn beside the variables (the transform replicator's pose).
    virtual void WriteSpawnExtra(ByteWriter&) const {}
    virtual bool ReadSpawnExtra(ByteReader& r) { return r.atEnd(); }

    // Names the component for log lines: "object 'Bike' (MotoStatus)".
    std::string Describe() const;

private:
    friend class NetworkVariableBase;
    friend class ServerCallBase;
    friend class NetworkObject;
    friend class Session;
    void Register(NetworkVariableBase* v);
    void Register(ServerCallBase* c);

    std::vector<NetworkVariableBase*> variables_;
    std::vector<ServerCallBase*> calls_;
    NetworkObject* networkObject_ = nullptr;  // set while the object is spawned
    uint32_t behaviourIndex_ = 0;
};

}  // namespace net
