#pragma once
// One running session of the manager: the transport, the peers, the spawned objects, and the
// receive and send passes. Internal to the networking layer.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "net/protocol/Protocol.h"
#include "net/protocol/TransformSample.h"
#include "net/transport/Transport.h"

namespace net {

class NetworkManager;
class NetworkObject;
class NetworkBehaviour;
class ByteReader;

class Session {
public:
    enum class Role { Server, Client };
    Session(NetworkManager& manager, std::unique_ptr<Transport> transport, Role role, bool host);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Start();
    bool active() const { return active_; }
    Role role() const { return role_; }
    // Client: the server has accepted us.
    bool welcomed() const { return welcomed_; }
    Transport& transport() const { return *transport_; }

    // Takes every pending transport event and dispatches it.
    void Receive();
    // The network tick's send pass.
    void Send(uint64_t tick);
    // Ends the session: tells the other side, takes every networked object off the network and
    // destroys the ones the network created or spawned.
    void End(uint32_t reason);

    // The host's own client joins (player object, connected callback).
    void ConnectHostClient();

    bool Spawn(NetworkObject& o, ClientId owner, bool player, bool destroyWithScene);
    void Despawn(NetworkObject& o, bool destroy);
    void ObjectDestroyed(NetworkObject& o);
    void QueueServerCall(const NetworkBehaviour& b, uint32_t callId, std::span<const uint8_t> parameters);

    NetworkObject* Find(uint64_t id) const;
    std::vector<NetworkObject*> Objects() const;
    NetworkObject* PlayerObject(ClientId client) const;
    std::vector<ClientId> Clients() const;
    // Server: ends a remote client's connection with `reason` (the other side reads it) and
    // removes it as if it had left; false when no such remote client is connected.
    bool DisconnectClient(ClientId client, DisconnectReason reason);
    ConnectionStats Stats(ClientId client) const;

private:
    struct Peer {
        ClientId id = kServerClientId;
        ConnectionId connection = kNoConnection;
        std::vector<uint8_t> control;                                   // framed messages for channel 0
        std::vector<std::pair<Delivery, std::vector<uint8_t>>> motion;  // packets for channel 1, in order
        std::vector<engine::Ref<NetworkObject>> pendingSpawns;
        int malformed = 0;
        bool doomed = false;  // disconnected for misbehaving; removed once its packet is done
    };
    enum class Outcome { Ok, Skipped, Malformed };

    // A connection the server has not admitted yet: it must say hello before the deadline.
    struct Pending {
        double deadline = 0;  // unscaled seconds
    };

    Peer* PeerByConnection(ConnectionId c);
    void OnConnected(ConnectionId c);
    void OnPendingPacket(ConnectionId c, uint8_t channel, Delivery delivery,
                         std::span<const uint8_t> payload);
    void Refuse(ConnectionId c, DisconnectReason reason, const std::string& why);
    void DropSilentConnections();
    void Admit(ConnectionId c);
    void OnDisconnected(ConnectionId c, uint32_t reason);
    void OnPacket(Peer& from, uint8_t channel, Delivery delivery, std::span<const uint8_t> payload);
    Outcome OnMessage(Peer& from, uint8_t kind, std::span<const uint8_t> body, std::string& why);
    Outcome OnWelcome(ByteReader& r, std::string& why);
    Outcome OnSpawn(Peer& from, ByteReader& r, std::string& why);
    Outcome OnDespawn(ByteReader& r, std::string& why);
    Outcome OnVariableDelta(Peer& from, ByteReader& r, std::string& why);
    Outcome OnServerCall(Peer& from, ByteReader& r, std::string& why);
    Outcome OnTransformSample(Peer& from, const TransformSample& s, std::string& why);
    void Malformed(Peer& from, const char* what, const std::string& why);
    void RemoveClient(ClientId id);
    void SpawnPlayerObject(ClientId id);
    void FinishLocalDespawn(NetworkObject& o);

    void WriteDeltas(NetworkObject& o, const std::vector<Peer*>& to);
    void WriteSpawn(NetworkObject& o, std::vector<uint8_t>& out) const;
    void AppendMotion(Peer& p, const TransformSample& s);
    void FlushPeer(Peer& p);
    std::vector<Peer*> Recipients(const NetworkObject& o);

    NetworkManager& manager_;
    std::unique_ptr<Transport> transport_;
    Role role_;
    bool host_;
    bool active_ = false;
    bool welcomed_ = false;
    bool ending_ = false;
    uint64_t nextObjectId_ = 1;
    ClientId nextClientId_ = 1;
    std::map<uint64_t, engine::Ref<NetworkObject>> objects_;
    std::map<ClientId, engine::Ref<NetworkObject>> players_;
    std::map<ClientId, Peer> peers_;  // server: remote clients; client: the server, as id 0
    std::unordered_map<ConnectionId, ClientId> byConnection_;
    std::map<ConnectionId, Pending> pending_;  // server: connected, no hello yet
    std::vector<uint8_t> scratch_;
};

}  // namespace net
