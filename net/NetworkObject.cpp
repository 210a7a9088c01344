/*
 * Holds the network identity of one object and checks the conditions for spawning and despawning
 * it before the session does the work. The public spawn methods differ in owner and player flag
 * and meet in SpawnInternal. CollectBehaviours numbers the components below the object and links
 * them back to it, which is what lets NetworkBehaviour answer ownership questions without a
 * search. If a spawned object is destroyed directly, OnDestroy tells the session.
 */
#include "net/NetworkObject.h"

#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkTransform.h"
#include "net/session/Session.h"

namespace net {

using engine::Debug;
using engine::Str;

NetworkManager* NetworkObject::manager() const {
    return NetworkManager::Of(engine());
}

bool NetworkObject::IsOwner() const {
    NetworkManager* m = manager();
    // The spawned_ test matters: owner_ and the manager's local id both start as kServerClientId,
    // so an unspawned object would otherwise count as owned.
    return spawned_ && m && owner_ == m->LocalClientId();
}

bool NetworkObject::IsLocalPlayer() const {
    return playerObject_ && IsOwner();
}

NetworkTransform* NetworkObject::networkTransform() const {
    return transform_.get();
}

bool NetworkObject::Spawn(bool destroyWithScene) {
    return SpawnInternal(kServerClientId, false, destroyWithScene);
}

bool NetworkObject::SpawnWithOwnership(ClientId clientId, bool destroyWithScene) {
    return SpawnInternal(clientId, false, destroyWithScene);
}

bool NetworkObject::SpawnAsPlayerObject(ClientId clientId, bool destroyWithScene) {
    return SpawnInternal(clientId, true, destroyWithScene);
}

bool NetworkObject::SpawnInternal(ClientId owner, bool player, bool destroyWithScene) {
    NetworkManager* m = manager();
    if (!m || !m->IsServer() || !m->session()) {
        Debug::LogError(
            Str("Cannot spawn '", gameObject()->name, "': only a running server or host spawns objects"));
        return false;
    }
    if (spawned_) {
        Debug::LogError(Str("Cannot spawn '", gameObject()->name, "': it is already spawned"));
        return false;
    }
    if (transform()->parent()) {
        Debug::LogError(
            Str("Cannot spawn '", gameObject()->name, "': networked objects must be root objects"));
        return false;
    }
    // Peers build their copy from the template id, so an object without a registered one could not
    // be recreated elsewhere.
    if (templateId_ == 0 || !m->FindTemplate(templateId_)) {
        Debug::LogError(
            Str("Cannot spawn '", gameObject()->name,
                "': it was not built from a registered template; register its template with "
                "NetworkManager::RegisterTemplate and instantiate the template that call returns"));
        return false;
    }
    return m->session()->Spawn(*this, owner, player, destroyWithScene);
}

void NetworkObject::Despawn(bool destroy) {
    NetworkManager* m = manager();
    if (!spawned_) {
        Debug::LogError(Str("Cannot despawn '", gameObject()->name, "': it is not spawned"));
        return;
    }
    if (!m || !m->IsServer() || !m->session()) {
        Debug::LogError(Str("Cannot despawn '", gameObject()->name, "': only the server despawns objects"));
        return;
    }
    m->session()->Despawn(*this, destroy);
}

void NetworkObject::CollectBehaviours() {
    // Everything is rebuilt from scratch, so a repeated call leaves no stale entries or indices.
    behaviours_.clear();
    layout_.clear();
    transform_ = nullptr;
    uint32_t index = 0;
    for (NetworkBehaviour* b : gameObject()->GetComponentsInChildren<NetworkBehaviour>(true)) {
        b->networkObject_ = this;
        // The index addresses the component on the wire, so all peers must get the same components
        // in the same order.
        b->behaviourIndex_ = index++;
        behaviours_.emplace_back(b);
        auto& skips = layout_.emplace_back();
        // layout_ runs parallel to behaviours_: entry i holds one skipper per variable of
        // component i, in registration order.
        for (NetworkVariableBase* v : b->variables()) skips.push_back(v->deltaSkipper());
        // A second NetworkTransform keeps its index and its place in behaviours_; it just never
        // becomes transform_.
        if (auto* nt = dynamic_cast<NetworkTransform*>(b)) {
            if (transform_)
                Debug::LogError(
                    Str("'", gameObject()->name,
                        "' has more than one NetworkTransform; only the first one is replicated"));
            else
                transform_ = nt;
        }
    }
}

void NetworkObject::OnDestroy() {
    if (!spawned_) return;
    NetworkManager* m = manager();
    // The manager or its session may already be gone when the engine tears objects down, hence
    // both tests.
    if (m && m->session()) m->session()->ObjectDestroyed(*this);
    spawned_ = false;
}

}  // namespace net
