#pragma once
// The networking layer's manager: one per game (per engine), on an object kept across scene
// loads, with the transport component (NetworkTransport) on the same object.
//
//   auto* go = engine::GameObject::Create("Network");
//   go->AddComponent<net::NetworkTransport>()->SetConnectionData("127.0.0.1", 27015);
//   auto* nm = go->AddComponent<net::NetworkManager>();
//   nm->RegisterTemplate(kPlayerTemplate, playerTemplate);
//   nm->playerTemplateId = kPlayerTemplate;
//   nm->StartHost();
//
// Start host (server plus its own client, id 0), start server, start client, shut down. All
// callbacks run on the main thread, from the frame loop. Destroying the manager shuts the layer
// down and raises the stopped callbacks.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Template.h"
#include "net/NetworkTickSystem.h"
#include "net/protocol/Protocol.h"
#include "net/transport/Transport.h"

namespace engine {
class Engine;
}

namespace net {

class NetworkObject;
class NetworkTransport;
class Session;

class NetworkManager final : public engine::MonoBehaviour {
public:
    NetworkManager();
    ~NetworkManager() override;

    // The manager of the current engine, or null.
    static NetworkManager* Singleton();
    // The manager of `engine`, or null.
    static NetworkManager* Of(const engine::Engine& engine);

    // Settings (read when a session starts).
    uint32_t tickRate = 30;         // network ticks per second
    uint32_t playerTemplateId = 0;  // template of every client's player object; 0 = none
    bool playerObjectDestroyWithScene = false;
    int malformedMessageLimit = 8;  // a peer sending this many malformed messages is disconnected
    bool dontDestroy = true;        // keep the manager's object across scene loads
    // Server: a connection that has not said a valid hello after this long is dropped (s).
    double helloTimeoutSeconds = 5;
    // Server: remote clients admitted at once (a lobby's size less the host); 0 = the transport's
    // own limit only.
    uint32_t maxClients = 0;
    // Client: sent in the hello (at most 1024 bytes); the server's approval reads it.
    std::vector<uint8_t> connectionData;
    // Server: decides whether a client that said hello may join; `reason` is logged on refusal.
    // Unset, every valid hello is admitted.
    std::function<bool(std::span<const uint8_t> connectionData, std::string& reason)>
        ConnectionApprovalCallback;

    bool StartHost();
    bool StartServer();
    // True when the client started connecting; the connection itself is reported later.
    bool StartClient();
    void Shutdown();

    bool IsServer() const { return isServer_; }
    bool IsClient() const { return isClient_; }
    bool IsHost() const { return isServer_ && isClient_; }
    bool IsListening() const { return isServer_ || isClient_; }
    // Client: the server accepted it and gave it its id. Host: always, once started.
    bool IsConnectedClient() const;
    bool ShutdownInProgress() const { return shuttingDown_; }
    ClientId LocalClientId() const { return localClientId_; }
    // Server: every connected client, the host's own first.
    std::vector<ClientId> ConnectedClientsIds() const;
    // Server: ends a remote client's connection, telling it `reason`; its objects leave with it
    // and the disconnect callback runs. False for the host's own client or one not connected.
    bool DisconnectClient(ClientId clientId, DisconnectReason reason = DisconnectReason::Refused);

    // (wasHost)
    engine::Event<bool> OnServerStopped;
    engine::Event<bool> OnClientStopped;
    // (clientId). On the server for every client that connects (the host's own included) or
    // leaves; on a client for itself.
    engine::Event<ClientId> OnClientConnectedCallback;
    engine::Event<ClientId> OnClientDisconnectCallback;
    engine::Event<> OnClientStarted;
    engine::Event<> OnServerStarted;

    NetworkTickSystem& tickSystem() { return tick_; }

    // Registers the template that builds networked objects of `id` (every peer registers the
    // same ones). Returns the template to instantiate: it also puts a NetworkObject on the root
    // and records the id there.
    const engine::Template& RegisterTemplate(uint32_t id, engine::Template t);
    const engine::Template* FindTemplate(uint32_t id) const;
    // A template id derived from a name (32-bit FNV-1a), for ids that need no central list.
    static uint32_t TemplateId(std::string_view name);

    NetworkObject* GetSpawnedObject(uint64_t networkId) const;
    std::vector<NetworkObject*> SpawnedObjects() const;
    NetworkObject* GetPlayerObject(ClientId clientId) const;
    NetworkObject* LocalPlayerObject() const { return GetPlayerObject(localClientId_); }

    // Server: the connection to a client. Client: the connection to the server (any id).
    ConnectionStats GetConnectionStats(ClientId clientId) const;
    NetworkTransport* transport() const;

    // Called by the per-engine module.
    void NetworkReceive();
    void NetworkUpdate(double unscaledDeltaTime);
    Session* session() const { return session_.get(); }
    bool sceneUnloading() const;
    // Client: why the last connection to the server ended (a DisconnectReason; None when the
    // server gave none, as when the connection timed out).
    uint32_t lastDisconnectReason() const { return lastDisconnectReason_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class Session;
    enum class Mode { Host, Server, Client };
    bool StartSession(Mode mode);
    // Ends the session and raises the stopped callbacks.
    void Stop();

    bool isServer_ = false;
    bool isClient_ = false;
    bool shuttingDown_ = false;
    bool registered_ = false;
    ClientId localClientId_ = kServerClientId;
    uint32_t lastDisconnectReason_ = 0;
    NetworkTickSystem tick_;
    std::unique_ptr<Session> session_;
    std::vector<std::unique_ptr<Session>> retired_;  // ended sessions, freed at the next frame
    std::unordered_map<uint32_t, engine::Template> templates_;
};

}  // namespace net
