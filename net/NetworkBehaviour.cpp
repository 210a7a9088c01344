/*
 * Answers a component's questions about ownership, role and identity by forwarding them to its
 * NetworkObject or to the engine's NetworkManager, with a fixed fallback when that one is absent.
 * Replicated variables and server calls keep a pointer to their component and add themselves to
 * its lists from their constructors. CanWrite then decides by ownership whether a variable may
 * change. Prepare decides whether a call runs here, goes to the server or is refused, and
 * SendToServer hands a remote one to the session.
 */
#include "net/NetworkBehaviour.h"

#include "engine/core/Engine.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/session/Session.h"

namespace net {

using engine::Debug;
using engine::Str;

NetworkObject* NetworkBehaviour::GetNetworkObject() const {
    // The cached pointer is filled by NetworkObject::CollectBehaviours. Until then the search
    // through the parents answers, so these queries also work before the spawn.
    if (networkObject_) return networkObject_;
    return gameObject() ? GetComponentInParent<NetworkObject>() : nullptr;
}

NetworkManager* NetworkBehaviour::networkManager() const {
    return NetworkManager::Of(engine());
}

bool NetworkBehaviour::IsSpawned() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsSpawned();
}
bool NetworkBehaviour::IsOwner() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsOwner();
}
bool NetworkBehaviour::IsLocalPlayer() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsLocalPlayer();
}
bool NetworkBehaviour::IsOwnedByServer() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsOwnedByServer();
}
bool NetworkBehaviour::IsServer() const {
    NetworkManager* m = networkManager();
    return m && m->IsServer();
}
bool NetworkBehaviour::IsClient() const {
    NetworkManager* m = networkManager();
    return m && m->IsClient();
}
bool NetworkBehaviour::IsHost() const {
    NetworkManager* m = networkManager();
    return m && m->IsHost();
}
ClientId NetworkBehaviour::OwnerClientId() const {
    NetworkObject* o = GetNetworkObject();
    // The server's id doubles as the answer for "no object", so a caller that must tell the two
    // apart needs GetNetworkObject; IsOwnedByServer returns false in that case.
    return o ? o->OwnerClientId() : kServerClientId;
}
uint64_t NetworkBehaviour::NetworkObjectId() const {
    NetworkObject* o = GetNetworkObject();
    return o ? o->NetworkObjectId() : 0;
}
ClientId NetworkBehaviour::LocalClientId() const {
    NetworkManager* m = networkManager();
    return m ? m->LocalClientId() : kServerClientId;
}

ServerCallBase* NetworkBehaviour::FindServerCall(uint32_t id) const {
    // With a duplicate id the call registered first is found, since the list keeps registration
    // order.
    for (ServerCallBase* c : calls_)
        if (c->id() == id) return c;
    return nullptr;
}

std::string NetworkBehaviour::Describe() const {
    return Str("object '", gameObject() ? gameObject()->name : std::string("?"), "'");
}

void NetworkBehaviour::Register(NetworkVariableBase* v) {
    // The check logs once, when the 65th arrives, and the variable is still appended, so positions
    // in variables() keep matching declaration order.
    if (variables_.size() == 64)
        Debug::LogError(Str("Replicated variable '", v->name(),
                            "' is the 65th of its component; only 64 are replicated"));
    variables_.push_back(v);
}

void NetworkBehaviour::Register(ServerCallBase* c) {
    for (ServerCallBase* other : calls_)
        if (other->id() == c->id())
            Debug::LogError(Str("Server call '", c->name(), "' reuses the id ", c->id(), " of '",
                                other->name(), "'; give each call of a component its own id"));
    calls_.push_back(c);
}

// ---------------------------------------------------------------- variables

NetworkVariableBase::NetworkVariableBase(NetworkBehaviour* owner, std::string name)
    : owner_(owner), name_(std::move(name)) {
    if (owner_) owner_->Register(this);
}

bool NetworkVariableBase::CanWrite() const {
    // A variable without a component has no ownership to respect.
    if (!owner_) return true;
    NetworkObject* o = owner_->GetNetworkObject();
    // Before the spawn anyone may set initial values; afterwards the local client must be the
    // owner, which on a server means that a client-owned object's variables are refused there too.
    if (!o || !o->IsSpawned() || o->IsOwner()) return true;
    NetworkManager* m = owner_->networkManager();
    Debug::LogError(Str("Refused to write replicated variable '", name_, "' of ", owner_->Describe(),
                        ": client ", m ? m->LocalClientId() : 0, " does not own it (owner: client ",
                        o->OwnerClientId(), "); the value is unchanged"));
    return false;
}

// ---------------------------------------------------------------- server-bound calls

ServerCallBase::ServerCallBase(NetworkBehaviour* owner, uint32_t id, std::string name, bool requireOwnership)
    : owner_(owner), id_(id), name_(std::move(name)), requireOwnership_(requireOwnership) {
    if (owner_) owner_->Register(this);
}

ClientId ServerCallBase::localClientId() const {
    return owner_ ? owner_->LocalClientId() : kServerClientId;
}

ServerCallBase::Route ServerCallBase::Prepare() const {
    // Both lookups tolerate a missing component, so a call built without an owner ends in the
    // refusal below instead of a null dereference.
    NetworkManager* m = owner_ ? owner_->networkManager() : nullptr;
    NetworkObject* o = owner_ ? owner_->GetNetworkObject() : nullptr;
    if (!m || !m->IsListening() || !o || !o->IsSpawned()) {
        Debug::LogError(Str("Cannot make server call ", name_, " (", id_, ") on ",
                            owner_ ? owner_->Describe() : std::string("?"), ": the object is not spawned"));
        return Route::Refused;
    }
    // Tested before the route is chosen, so the ownership rule binds the server's own calls as
    // well as a client's.
    if (requireOwnership_ && !o->IsOwner()) {
        Debug::LogError(Str("Refused server call ", name_, " (", id_, ") on ", owner_->Describe(),
                            ": client ", m->LocalClientId(), " does not own the object (owner: client ",
                            o->OwnerClientId(), ")"));
        return Route::Refused;
    }
    // Must come before the connection test: a dedicated server is no client, so IsConnectedClient
    // is false there and its local calls would be refused.
    if (m->IsServer()) return Route::Local;
    if (!m->IsConnectedClient()) {
        Debug::LogError(Str("Cannot make server call ", name_, " (", id_, "): not connected to a server"));
        return Route::Refused;
    }
    return Route::Remote;
}

void ServerCallBase::SendToServer(std::span<const uint8_t> parameters) const {
    // Uses owner_ without a null test, so call this only after Prepare returned Route::Remote.
    NetworkManager* m = owner_->networkManager();
    if (m && m->session()) m->session()->QueueServerCall(*owner_, id_, parameters);
}

}  // namespace net
