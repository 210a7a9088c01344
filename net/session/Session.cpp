/*
 * Runs one end of a networked game, server or client, over a Transport it owns. Receive polls the
 * transport: on a server a new connection waits in pending_ until its hello passes and Admit gives
 * it a client id, after which OnPacket splits packets and OnMessage picks the handler. Send writes
 * variable changes, motion and then new spawns into buffers on each Peer, and FlushPeer hands
 * those to the transport. Start must succeed before Send does anything; End sends what is left and
 * empties the tables. Game code called on the way may stop the session, so active_ is tested again
 * after such calls.
 */
#include "net/session/Session.h"

#include <algorithm>
#include <exception>

#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "net/protocol/DespawnMessage.h"
#include "net/protocol/Framing.h"
#include "net/protocol/HelloMessage.h"
#include "net/protocol/ServerCallMessage.h"
#include "net/protocol/SpawnMessage.h"
#include "net/protocol/VariableDeltaMessage.h"
#include "net/protocol/WelcomeMessage.h"

namespace net {

using engine::Debug;
using engine::Str;

namespace {

// Game code runs inside the session's passes (change notifications, call handlers, callbacks);
// a fault there is logged and the pass goes on, as it would in any other frame callback.
template <class Fn>
void Guard(const char* what, Fn&& fn) {
    // The catch covers types derived from std::exception; anything else thrown passes through to
    // the caller.
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(Str("Exception in ", what, ": ", e.what()));
    }
}

// Used in log and error texts, so an object without a game object yields "?" instead of a null
// dereference.
std::string ObjectName(const NetworkObject& o) {
    return o.gameObject() ? o.gameObject()->name : std::string("?");
}

}  // namespace

Session::Session(NetworkManager& manager, std::unique_ptr<Transport> transport, Role role, bool host)
    : manager_(manager), transport_(std::move(transport)), role_(role), host_(host) {}

Session::~Session() {
    // End returns at once when active_ is false, so a session that never started or was already
    // ended sends nothing here.
    if (active_) End(static_cast<uint32_t>(DisconnectReason::Shutdown));
}

bool Session::Start() {
    bool ok = role_ == Role::Server ? transport_->StartServer() : transport_->StartClient();
    if (!ok) {
        Debug::LogError(role_ == Role::Server ? "The network could not start listening"
                                              : "The network could not start connecting");
        return false;
    }
    // Set after the transport has started, so a failed Start leaves a session on which Send and
    // End do nothing.
    active_ = true;
    return true;
}

void Session::ConnectHostClient() {
    // The host's own player has no connection and no Peer. It skips hello and welcome, is marked
    // welcomed directly and uses kServerClientId as its client id.
    welcomed_ = true;
    SpawnPlayerObject(kServerClientId);
    // Spawning the player object can run game code that stops the network, and then no connected
    // callback may follow.
    if (active_)
        Guard("a client connected callback",
              [&] { manager_.OnClientConnectedCallback.Invoke(kServerClientId); });
}

// ---------------------------------------------------------------- receiving

Session::Peer* Session::PeerByConnection(ConnectionId c) {
    // The lookup takes two steps, connection to client id and client id to peer. Null means the
    // connection was removed or never admitted, and callers treat that as a reason to ignore the
    // event.
    auto it = byConnection_.find(c);
    if (it == byConnection_.end()) return nullptr;
    auto p = peers_.find(it->second);
    return p == peers_.end() ? nullptr : &p->second;
}

void Session::Receive() {
    TransportEvent ev;
    // Deadlines are checked before polling, so a hello still waiting in the transport when its
    // time runs out comes too late: its connection has left pending_ and its data finds no peer.
    if (role_ == Role::Server) DropSilentConnections();
    // A handler may end the session in the middle of the queue, so active_ is tested before each
    // poll.
    while (active_ && transport_->Poll(ev)) {
        // A pending connection has no client id and no Peer yet, so its events must be handled
        // before the switch, which looks connections up among the admitted peers.
        if (role_ == Role::Server && pending_.count(ev.connection)) {
            if (ev.kind == TransportEvent::Kind::Data)
                OnPendingPacket(ev.connection, ev.channel, ev.delivery, ev.payload);
            else if (ev.kind == TransportEvent::Kind::Disconnected)
                pending_.erase(ev.connection);
            continue;
        }
        switch (ev.kind) {
            case TransportEvent::Kind::Connected:
                OnConnected(ev.connection);
                break;
            case TransportEvent::Kind::Disconnected:
                OnDisconnected(ev.connection, ev.reason);
                break;
            case TransportEvent::Kind::Failed:
                Debug::LogError("The network transport failed; shutting the network down");
                if (role_ == Role::Client)
                    Guard("a client disconnect callback",
                          [&] { manager_.OnClientDisconnectCallback.Invoke(manager_.LocalClientId()); });
                if (active_) manager_.Stop();
                break;
            case TransportEvent::Kind::Data: {
                Peer* p = PeerByConnection(ev.connection);
                if (!p) break;  // a connection we already let go
                // The id is copied because the peer is looked up afresh after OnPacket, whose
                // handlers run game code that may have removed it from peers_.
                ClientId id = p->id;
                OnPacket(*p, ev.channel, ev.delivery, ev.payload);
                if (!active_) break;
                auto it = peers_.find(id);
                // Malformed just sets the doomed mark, because the code above it still holds a
                // reference to the peer. The removal happens here, once OnPacket has returned.
                if (it != peers_.end() && it->second.doomed) {
                    if (role_ == Role::Server) {
                        RemoveClient(id);
                    } else {
                        // A client has the server as its one peer, so giving up on that peer means
                        // stopping the whole network.
                        Guard("a client disconnect callback",
                              [&] { manager_.OnClientDisconnectCallback.Invoke(manager_.LocalClientId()); });
                        if (active_) manager_.Stop();
                    }
                }
                break;
            }
        }
    }
}

void Session::OnConnected(ConnectionId c) {
    if (role_ == Role::Client) {
        Peer& p = peers_[kServerClientId];
        p.id = kServerClientId;
        p.connection = c;
        byConnection_[c] = kServerClientId;
        std::vector<uint8_t> body;
        ByteWriter w(body);
        // The hello is queued in p.control and leaves with the next Send, which flushes peers even
        // before the welcome has arrived.
        HelloMessage{kProtocolVersion, manager_.connectionData}.Write(w);
        AppendFramed(p.control, MessageKind::Hello, body);
        return;  // connected once the server's welcome arrives
    }
    // Admitted once its hello arrives and is approved.
    pending_[c] = Pending{manager_.engine().time.unscaledTime + manager_.helloTimeoutSeconds};
}

void Session::DropSilentConnections() {
    double now = manager_.engine().time.unscaledTime;
    // Late connections are gathered first because Refuse erases from pending_, which must not
    // happen while the loop above walks it.
    std::vector<ConnectionId> late;
    for (auto& [c, p] : pending_)
        if (now >= p.deadline) late.push_back(c);
    for (ConnectionId c : late)
        Refuse(c, DisconnectReason::Unauthenticated, "it sent no valid hello in time");
}

// The remote end is given just the numeric reason; the text in why goes to the local log. It
// applies to connections still in pending_, which have no Peer or objects to tidy up.
void Session::Refuse(ConnectionId c, DisconnectReason reason, const std::string& why) {
    pending_.erase(c);
    Debug::LogError(Str("Refused connection ", c, ": ", why));
    transport_->Disconnect(c, static_cast<uint32_t>(reason));
}

void Session::OnPendingPacket(ConnectionId c, uint8_t channel, Delivery delivery,
                              std::span<const uint8_t> payload) {
    // The checks run in a fixed order: a hello in the right place, its contents, the protocol
    // version, free room, and last the approval callback. Game code is therefore asked about
    // clients that speak this protocol and would fit. A failed check refuses the connection at
    // once, without the strike count that admitted peers get.
    ByteReader packet(payload);
    uint8_t kind = 0;
    std::span<const uint8_t> body;
    if (channel != static_cast<uint8_t>(Channel::Control) || delivery != Delivery::Reliable ||
        !NextFramed(packet, kind, body) || kind != static_cast<uint8_t>(MessageKind::Hello))
        return Refuse(c, DisconnectReason::Unauthenticated, "its first message was not a hello");
    ByteReader r(body);
    HelloMessage hello;
    if (!hello.Read(r))
        return Refuse(c, DisconnectReason::Unauthenticated, Str("a malformed hello: ", r.error()));
    if (hello.protocolVersion != kProtocolVersion)
        return Refuse(c, DisconnectReason::VersionMismatch,
                      Str("it speaks protocol ", hello.protocolVersion, ", this server ", kProtocolVersion));
    // A limit of 0 means no limit. peers_ holds admitted remote clients, so neither the host's own
    // player nor pending connections count: with maxClients 4, a hello is let through while 3 are
    // admitted and refused while 4 are.
    if (manager_.maxClients > 0 && peers_.size() >= manager_.maxClients)
        return Refuse(c, DisconnectReason::ServerFull,
                      Str("the game is full (", manager_.maxClients, " clients)"));
    if (manager_.ConnectionApprovalCallback) {
        std::string reason;
        // Starting from false means that a callback which throws, and is logged by Guard, refuses
        // the client. Without a callback the client is admitted.
        bool approved = false;
        Guard("the connection approval",
              [&] { approved = manager_.ConnectionApprovalCallback(hello.connectionData, reason); });
        if (!approved)
            return Refuse(c, DisconnectReason::Refused, reason.empty() ? "the approval refused it" : reason);
    }
    // Leaving pending_ before Admit sends the connection's later events down the path for admitted
    // peers in Receive.
    pending_.erase(c);
    Admit(c);
    // Anything after the hello in the same packet is the admitted client's.
    if (!packet.atEnd()) {
        // packet.position() is where the hello's frame ended, so the copy starts at the next
        // frame. The peer is looked up again because the callbacks run by Admit may have
        // disconnected it.
        std::vector<uint8_t> rest(payload.begin() + static_cast<std::ptrdiff_t>(packet.position()),
                                  payload.end());
        if (Peer* p = PeerByConnection(c)) OnPacket(*p, channel, delivery, rest);
    }
}

void Session::Admit(ConnectionId c) {
    // The order in here fixes what the new client receives: the welcome is queued first, since a
    // client rejects a spawn that arrives before it, and the spawns follow when Send works through
    // pendingSpawns.
    ClientId id = nextClientId_++;
    Peer& p = peers_[id];
    p.id = id;
    p.connection = c;
    byConnection_[c] = id;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    WelcomeMessage{id, manager_.tickSystem().TickRate()}.Write(w);
    AppendFramed(p.control, MessageKind::Welcome, body);
    // Existing objects are queued before the client's own player object is made. Spawn adds a new
    // object to the list of each peer, this one included, so running this loop afterwards would
    // queue the player object twice, and the client would reject the second spawn as a duplicate.
    for (auto& [oid, ref] : objects_)
        if (ref) p.pendingSpawns.push_back(ref);
    SpawnPlayerObject(id);
    if (active_) Guard("a client connected callback", [&] { manager_.OnClientConnectedCallback.Invoke(id); });
}

void Session::OnDisconnected(ConnectionId c, uint32_t reason) {
    auto it = byConnection_.find(c);
    if (role_ == Role::Client) {
        // Stored before the callback runs, so the callback can already find the reason in the
        // manager.
        manager_.lastDisconnectReason_ = reason;
        Debug::Log(Str(welcomed_ ? "Disconnected from the server: " : "Could not connect to the server: ",
                       DisconnectReasonText(reason)));
        Guard("a client disconnect callback",
              [&] { manager_.OnClientDisconnectCallback.Invoke(manager_.LocalClientId()); });
        if (active_) manager_.Stop();
        return;
    }
    // A connection that RemoveClient has already dropped, for example after DisconnectClient, is
    // no longer in the table, so its late disconnect event ends here.
    if (it == byConnection_.end()) return;
    ClientId id = it->second;
    RemoveClient(id);
}

void Session::RemoveClient(ClientId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    // The connection and the doomed mark are copied out because the erase below destroys the peer
    // that holds them.
    ConnectionId c = it->second.connection;
    bool doomed = it->second.doomed;
    // The peer goes before its objects are despawned, so Recipients and Despawn no longer find it
    // and write nothing to a closed connection.
    peers_.erase(it);
    byConnection_.erase(c);
    // Just a doomed peer still has an open connection here. In the other cases the remote end has
    // gone or DisconnectClient has closed it with its own reason.
    if (doomed) transport_->Disconnect(c, static_cast<uint32_t>(DisconnectReason::Malformed));
    // The client's objects leave with it.
    std::vector<engine::Ref<NetworkObject>> owned;
    // Despawn erases from objects_, so the owned objects are collected before any is despawned.
    // The list holds Refs and the loop below tests them again, since the despawn callback of one
    // object may destroy or despawn another.
    for (auto& [oid, ref] : objects_)
        if (ref && ref->OwnerClientId() == id) owned.push_back(ref);
    for (auto& ref : objects_)
        if (ref.second) std::erase(ref.second->observers_, id);
    for (auto& ref : owned)
        if (ref && ref->IsSpawned()) Despawn(*ref, true);
    // Cleared before the callback, so PlayerObject(id) gives null by the time the game hears of
    // the disconnect.
    players_.erase(id);
    Guard("a client disconnect callback", [&] { manager_.OnClientDisconnectCallback.Invoke(id); });
}

void Session::Malformed(Peer& from, const char* what, const std::string& why) {
    // A doomed peer is already on its way out, so further errors from it are neither counted nor
    // logged.
    if (from.doomed) return;
    ++from.malformed;
    std::string who = role_ == Role::Server ? Str("client ", from.id) : std::string("the server");
    Debug::LogError(Str("Dropped a malformed ", what, " from ", who, ": ", why));
    // With a limit of 3, the first two bad messages are logged and dropped, and the third also
    // dooms the peer. Refused writes, such as changing an object the peer does not own, count the
    // same as unreadable bytes.
    if (from.malformed >= manager_.malformedMessageLimit) {
        Debug::LogError(Str("Disconnecting ", who, ": it keeps sending malformed messages"));
        from.doomed = true;
    }
}

void Session::OnPacket(Peer& from, uint8_t channel, Delivery delivery, std::span<const uint8_t> payload) {
    // The two channels recover differently. Control messages are framed, so a bad one costs just
    // itself and the loop goes on with the next frame. Motion samples follow each other without a
    // length, so once one cannot be read the start of the next is unknown and the rest of the
    // packet is dropped.
    ByteReader packet(payload);
    std::string why;
    if (channel == static_cast<uint8_t>(Channel::Control)) {
        if (delivery != Delivery::Reliable) {
            Malformed(from, "packet", "control messages must arrive on the reliable channel");
            return;
        }
        uint8_t kind;
        std::span<const uint8_t> body;
        // A handler can stop the session and a bad message can doom the peer, so both are tested
        // before each further frame.
        while (active_ && !from.doomed && NextFramed(packet, kind, body)) {
            why.clear();
            if (OnMessage(from, kind, body, why) == Outcome::Malformed) {
                std::string what = Str(MessageKindName(kind), " message");
                Malformed(from, what.c_str(), why);
            }
        }
        // NextFramed also returns false at a normal end of the packet; ok() tells that apart from
        // a broken frame.
        if (!packet.ok() && !from.doomed)
            Malformed(from, "packet", Str(packet.error(), "; the rest of the packet is dropped"));
        return;
    }
    if (channel == static_cast<uint8_t>(Channel::Motion)) {
        while (active_ && !from.doomed && !packet.atEnd()) {
            TransformSample s;
            if (!s.Read(packet)) {
                Malformed(from, "transform sample",
                          Str(packet.error(), "; the rest of the packet is dropped"));
                return;
            }
            why.clear();
            // This sample was read in full and the reader stands at the next one, so a refusal
            // here does not stop the loop.
            if (OnTransformSample(from, s, why) == Outcome::Malformed)
                Malformed(from, "transform sample", why);
        }
        return;
    }
    Malformed(from, "packet", Str("channel ", int(channel), " is not used"));
}

Session::Outcome Session::OnMessage(Peer& from, uint8_t kind, std::span<const uint8_t> body,
                                    std::string& why) {
    ByteReader r(body);
    // The role decides who the sender is: a client hears from the server alone. Each case below
    // first turns away kinds that may not travel in that direction.
    bool fromServer = role_ == Role::Client;
    auto fail = [&](const char* text) {
        why = r.ok() ? text : r.error();
        return Outcome::Malformed;
    };
    switch (static_cast<MessageKind>(kind)) {
        case MessageKind::Welcome:
            if (!fromServer) return fail("clients do not send welcome messages");
            return OnWelcome(r, why);
        case MessageKind::Spawn:
            if (!fromServer) return fail("clients do not spawn objects");
            if (!welcomed_) return fail("a spawn arrived before the welcome");
            return OnSpawn(from, r, why);
        case MessageKind::Despawn:
            if (!fromServer) return fail("clients do not despawn objects");
            return OnDespawn(r, why);
        case MessageKind::VariableDelta:
            if (fromServer && !welcomed_) return fail("a variable change arrived before the welcome");
            return OnVariableDelta(from, r, why);
        // A valid hello is consumed by OnPendingPacket, so one that gets here is either a second
        // hello or comes from the server.
        case MessageKind::Hello:
            return fail(fromServer ? "servers do not say hello" : "the client said hello twice");
        case MessageKind::ServerCall:
            if (fromServer) return fail("servers do not send server-bound calls");
            return OnServerCall(from, r, why);
    }
    // A kind byte that matches no case leaves the switch and counts as malformed.
    why = Str("unknown message kind ", int(kind));
    return Outcome::Malformed;
}

Session::Outcome Session::OnWelcome(ByteReader& r, std::string& why) {
    WelcomeMessage m;
    if (!m.Read(r)) {
        why = r.error();
        return Outcome::Malformed;
    }
    if (welcomed_) {
        why = "the server welcomed this client twice";
        return Outcome::Malformed;
    }
    // From here on spawns and variable changes are accepted and Send includes this client's own
    // objects. The id and tick rate are set before the callback, so game code sees both in place.
    welcomed_ = true;
    manager_.localClientId_ = m.clientId;
    manager_.tick_.SetRate(m.tickRate);
    Guard("a client connected callback", [&] { manager_.OnClientConnectedCallback.Invoke(m.clientId); });
    return Outcome::Ok;
}

Session::Outcome Session::OnSpawn(Peer& from, ByteReader& r, std::string& why) {
    SpawnMessage m;
    if (!m.Read(r)) {
        why = r.error();
        return Outcome::Malformed;
    }
    // A second object under the same id would replace the first in the table and leave it beyond
    // the reach of later messages.
    if (objects_.count(m.objectId)) {
        why = Str("object ", m.objectId, " is already spawned");
        return Outcome::Malformed;
    }
    const engine::Template* t = manager_.FindTemplate(m.templateId);
    if (!t) {
        // Not the peer's fault as such: the two builds register different templates.
        Debug::LogError(Str("Cannot build networked object ", m.objectId, ": template id ", m.templateId,
                            " is not registered on this client"));
        // Skipped adds no strike against the server. Later changes, samples and the despawn for
        // this id find no object and are skipped too.
        return Outcome::Skipped;
    }
    engine::Engine& e = manager_.engine();
    engine::Engine::Scope scope(e);
    e.BeginBuild();
    engine::GameObject* go = engine::Instantiate(*t, m.position, m.rotation);
    NetworkObject* o = go->GetComponent<NetworkObject>();
    o->networkId_ = m.objectId;
    o->owner_ = m.owner;
    o->playerObject_ = m.playerObject;
    o->destroyWithScene_ = m.destroyWithScene;
    o->CollectBehaviours();

    // Check the whole state against the built object before any of it is applied.
    bool ok = true;
    // The state mirrors WriteSpawn: a component count, then a length and that many bytes for each
    // component. Two components of which the second has nothing to say give 2, n, n bytes, 0.
    ByteReader state(m.state);
    uint32_t count = 0;
    std::vector<std::span<const uint8_t>> parts;
    if (!state.VarU32(count)) ok = false;
    // Parts are matched to components by position alone, so differing counts mean the two ends
    // built different objects.
    if (ok && count != o->behaviours_.size()) {
        why = Str("the spawn carries ", count, " networked components but template ", m.templateId,
                  " builds ", o->behaviours_.size());
        ok = false;
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t len;
        std::span<const uint8_t> part;
        if (!state.VarU32(len) || !state.Bytes(len, part)) {
            ok = false;
            break;
        }
        parts.push_back(part);
        // An empty part means the component was gone on the server or wrote nothing, so it keeps
        // the values the template gave it. The second pass skips it as well.
        if (len == 0) continue;
        ByteReader pr(part);
        for (NetworkVariableBase* v : o->behaviours_[i]->variables())
            if (!v->CheckSpawn(pr)) {
                why = Str("variable '", v->name(), "': ", pr.error());
                ok = false;
                break;
            }
    }
    if (ok && !state.atEnd()) {
        why = "unexpected bytes after the spawn state";
        ok = false;
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        if (parts[i].empty()) continue;
        ByteReader pr(parts[i]);
        NetworkBehaviour* b = o->behaviours_[i].get();
        for (NetworkVariableBase* v : b->variables()) v->ReadSpawn(pr);
        ByteReader extra(pr.Rest());
        // The extra state is what follows the component's variables, and it is checked while being
        // read. A failure here comes after variables were already set, which does no harm because
        // the whole object is thrown away below.
        if (!b->ReadSpawnExtra(extra)) {
            why = Str("the spawn state of component ", i, ": ",
                      extra.ok() ? "unexpected bytes" : extra.error());
            ok = false;
        }
    }
    if (!ok) {
        // An empty reason means the count or a length could not be read, so the state reader holds
        // the error.
        if (why.empty()) why = state.error();
        o->spawned_ = false;
        // The object is destroyed before EndBuild, so a rejected one is gone before its Awake
        // would run. It has not been entered in objects_ or players_, so nothing else needs
        // undoing.
        e.DestroyImmediate(go);
        e.EndBuild();
        return Outcome::Malformed;
    }
    o->spawned_ = true;
    // Registered before EndBuild, so code run by Awake can already find the object by its id.
    objects_[m.objectId] = o;
    if (m.playerObject) players_[m.owner] = o;
    if (!m.destroyWithScene) e.DontDestroyOnLoad(go);
    e.EndBuild();  // Awake and OnEnable run now, with the network identity and state in place
    for (auto& b : o->behaviours_)
        if (b) Guard("OnNetworkSpawn", [&] { b->OnNetworkSpawn(); });
    return Outcome::Ok;
}

Session::Outcome Session::OnDespawn(ByteReader& r, std::string& why) {
    DespawnMessage m;
    if (!m.Read(r)) {
        why = r.error();
        return Outcome::Malformed;
    }
    auto it = objects_.find(m.objectId);
    if (it == objects_.end()) return Outcome::Skipped;  // already gone here (a scene change removed it)
    engine::Ref<NetworkObject> ref = it->second;
    if (ref) {
        FinishLocalDespawn(*ref);
        engine::Destroy(ref->gameObject());
    }
    // Erased by id and not through the iterator, because the despawn callbacks above run game code
    // that may have changed objects_.
    objects_.erase(m.objectId);
    return Outcome::Ok;
}

Session::Outcome Session::OnVariableDelta(Peer& from, ByteReader& r, std::string& why) {
    VariableDeltaMessage m;
    if (!m.Read(r)) {
        why = r.error();
        return Outcome::Malformed;
    }
    NetworkObject* o = Find(m.objectId);
    if (!o) return Outcome::Skipped;  // despawned while the change was on its way
    // The owner alone may write an object's variables. The server refuses changes from other
    // clients, and the client refuses changes to objects it owns itself.
    if (role_ == Role::Server && o->OwnerClientId() != from.id) {
        why = Str("client ", from.id, " wrote variables of '", ObjectName(*o), "', which client ",
                  o->OwnerClientId(), " owns; refused");
        return Outcome::Malformed;
    }
    if (role_ == Role::Client && o->OwnerClientId() == manager_.LocalClientId()) {
        why = Str("the server wrote variables of '", ObjectName(*o), "', which this client owns");
        return Outcome::Malformed;
    }
    // Check every group against the object before any value is applied.
    ByteReader check(m.groups);
    // Starts below 0 so that component 0 is accepted, in a signed type wide enough for any 32-bit
    // index. Groups for components 0 and 2 pass; 2 then 1, or 2 twice, is refused, so a component
    // appears at most once.
    int64_t previous = -1;
    while (!check.atEnd()) {
        uint32_t index;
        uint64_t mask;
        if (!VariableDeltaMessage::ReadGroupHeader(check, index, mask)) {
            why = check.error();
            return Outcome::Malformed;
        }
        if (static_cast<int64_t>(index) <= previous) {
            why = "variable groups are out of order";
            return Outcome::Malformed;
        }
        previous = index;
        if (index >= o->behaviours_.size()) {
            why = Str("'", ObjectName(*o), "' has no networked component ", index);
            return Outcome::Malformed;
        }
        const auto& layout = o->layout_[index];
        // Bits above the last variable must be clear. With 3 variables, mask 0110 shifted right by
        // 3 gives 0 and passes, while 1010 gives 1 and is refused. The size test comes first
        // because shifting a 64-bit value by 64 or more is undefined.
        if (layout.size() < 64 && (mask >> layout.size()) != 0) {
            why = Str("the change names variables that component ", index, " of '", ObjectName(*o),
                      "' does not have");
            return Outcome::Malformed;
        }
        NetworkBehaviour* b = o->behaviours_[index].get();
        for (size_t i = 0; i < layout.size() && i < 64; ++i) {
            if (!(mask >> i & 1)) continue;
            // When the component is gone at this end, its entry in layout_ still reads past the
            // value, so the values after it stay lined up.
            bool ok = b ? b->variables()[i]->CheckDelta(check) : layout[i](check);
            if (!ok) {
                why = Str("variable ", b ? "'" + b->variables()[i]->name() + "'" : Str(i), " of '",
                          ObjectName(*o), "': ", check.error());
                return Outcome::Malformed;
            }
        }
    }
    // Apply, raising the change notifications in registration order.
    ByteReader apply(m.groups);
    // A change notification can destroy the object while its remaining values are still being
    // applied, so the Ref is tested again for each group.
    engine::Ref<NetworkObject> keep(o);
    while (!apply.atEnd()) {
        uint32_t index = 0;
        uint64_t mask = 0;
        VariableDeltaMessage::ReadGroupHeader(apply, index, mask);  // checked above
        const auto& layout = keep ? keep->layout_[index] : o->layout_[index];
        engine::Ref<NetworkBehaviour> b = keep ? keep->behaviours_[index] : nullptr;
        for (size_t i = 0; i < layout.size() && i < 64; ++i) {
            if (!(mask >> i & 1)) continue;
            // An earlier notification may have destroyed the component. The rest of its values are
            // then read and thrown away through the layout, so the next group header is found
            // where it should be.
            if (b)
                Guard("a replicated variable's change notification",
                      [&] { b->variables()[i]->ApplyDelta(apply); });
            else
                layout[i](apply);
        }
    }
    return Outcome::Ok;
}

Session::Outcome Session::OnServerCall(Peer& from, ByteReader& r, std::string& why) {
    ServerCallMessage m;
    if (!m.Read(r)) {
        why = r.error();
        return Outcome::Malformed;
    }
    NetworkObject* o = Find(m.objectId);
    // The object may have been despawned while the call was on its way, so this is logged as a
    // warning and does not count against the client.
    if (!o) {
        Debug::LogWarning(Str("Server call ", m.callId, " from client ", from.id, " is for object ",
                              m.objectId, ", which is no longer spawned; dropped"));
        return Outcome::Skipped;
    }
    if (m.behaviourIndex >= o->behaviours_.size()) {
        why = Str("'", ObjectName(*o), "' has no networked component ", m.behaviourIndex);
        return Outcome::Malformed;
    }
    NetworkBehaviour* b = o->behaviours_[m.behaviourIndex].get();
    if (!b) return Outcome::Skipped;
    ServerCallBase* call = b->FindServerCall(m.callId);
    if (!call) {
        why = Str("component ", m.behaviourIndex, " of '", ObjectName(*o), "' has no server call with id ",
                  m.callId);
        return Outcome::Malformed;
    }
    // A refused call counts towards the malformed limit like an unreadable one. Calls that do not
    // require ownership are open to any admitted client.
    if (call->requireOwnership() && o->OwnerClientId() != from.id) {
        Debug::LogError(Str("Refused server call ", call->name(), " (", call->id(), ") on '", ObjectName(*o),
                            "' from client ", from.id, ": it does not own the object (owner: client ",
                            o->OwnerClientId(), ")"));
        why = "the sender does not own the object";
        return Outcome::Malformed;
    }
    ByteReader params(m.parameters);
    bool ok = true;
    try {
        // The sender's id comes from the peer the packet arrived on, not from the message, so a
        // client cannot name another as the caller.
        ok = call->Invoke(params, ServerCallParams{from.id});
    } catch (const std::exception& e) {
        Debug::LogError(Str("Exception in server call ", call->name(), ": ", e.what()));
    }
    // Invoke returning false is the sender's fault, as its parameters could not be used. An
    // exception from the handler leaves ok true, so a fault in game code is logged without a
    // strike against the client.
    if (!ok) {
        why = Str("parameters of ", call->name(), ": ", params.error());
        return Outcome::Malformed;
    }
    return Outcome::Ok;
}

Session::Outcome Session::OnTransformSample(Peer& from, const TransformSample& s, std::string& why) {
    NetworkObject* o = Find(s.objectId);
    if (!o) return Outcome::Skipped;
    // Motion follows the same ownership rule as variables: the owner moves the object and the
    // other ends receive it.
    if (role_ == Role::Server && o->OwnerClientId() != from.id) {
        why = Str("client ", from.id, " moved '", ObjectName(*o), "', which client ", o->OwnerClientId(),
                  " owns; refused");
        return Outcome::Malformed;
    }
    if (role_ == Role::Client && o->IsOwner()) {
        why = Str("the server moved '", ObjectName(*o), "', which this client owns");
        return Outcome::Malformed;
    }
    NetworkTransform* nt = o->networkTransform();
    if (!nt) return Outcome::Skipped;
    nt->ReceiveSample(s, manager_.engine().time.unscaledTime, manager_.tickSystem().TickRate());
    // The server keeps the sample as it came, object id included, and the next Send relays it to
    // the other observers.
    if (role_ == Role::Server) nt->pendingForward.push_back(s);
    return Outcome::Ok;
}

// ---------------------------------------------------------------- objects

bool Session::Spawn(NetworkObject& o, ClientId owner, bool player, bool destroyWithScene) {
    // The server's own id is accepted without a lookup because it has no Peer; any other owner
    // must be an admitted client.
    if (owner != kServerClientId && !peers_.count(owner)) {
        Debug::LogError(
            Str("Cannot spawn '", ObjectName(o), "' for client ", owner, ": no such client is connected"));
        return false;
    }
    o.networkId_ = nextObjectId_++;
    o.owner_ = owner;
    o.playerObject_ = player;
    o.destroyWithScene_ = destroyWithScene;
    // Clients become observers when Send writes them the spawn, not here. Until then they get no
    // changes for an object they have not been told about.
    o.observers_.clear();
    o.CollectBehaviours();
    for (auto& b : o.behaviours_)
        for (NetworkVariableBase* v : b->variables()) v->ResetHistory();
    o.spawned_ = true;
    objects_[o.networkId_] = &o;
    if (player) players_[owner] = &o;  // a later player object (the chosen bike) takes over
    if (!destroyWithScene) manager_.engine().DontDestroyOnLoad(o.gameObject());
    // Queued, not written, so values set before the next Send travel inside the spawn state. An
    // object despawned before then is taken off these lists, and the clients never hear of it.
    for (auto& [id, p] : peers_) p.pendingSpawns.emplace_back(&o);
    engine::Ref<NetworkObject> keep(&o);
    for (auto& b : o.behaviours_)
        if (b && keep) Guard("OnNetworkSpawn", [&] { b->OnNetworkSpawn(); });
    return true;
}

void Session::FinishLocalDespawn(NetworkObject& o) {
    // The local half of a despawn, used on server and client alike; it sends nothing. The
    // callbacks run first, while spawned_ and each component's networkObject_ are still set, and
    // both are cleared afterwards.
    engine::Ref<NetworkObject> keep(&o);
    for (auto& b : o.behaviours_)
        if (b && keep) Guard("OnNetworkDespawn", [&] { b->OnNetworkDespawn(); });
    for (auto& [id, ref] : players_)
        if (ref.get() == &o) {
            players_.erase(id);
            // The erase invalidates the loop's iterator, so the loop must stop here.
            break;
        }
    o.spawned_ = false;
    for (auto& b : o.behaviours_)
        if (b) b->networkObject_ = nullptr;
}

void Session::Despawn(NetworkObject& o, bool destroy) {
    uint64_t id = o.networkId_;
    // The changes made since the last tick go out first: the copies end with the last values.
    WriteDeltas(o, Recipients(o));
    std::vector<uint8_t> body;
    ByteWriter w(body);
    DespawnMessage{id}.Write(w);
    // Observers are the clients that were sent the spawn, so they are the ones that need the
    // despawn. The owner is among them, though Recipients leaves it out of the variable changes.
    // Both messages share the reliable control buffer, changes first.
    for (ClientId c : o.observers_)
        if (auto it = peers_.find(c); it != peers_.end())
            AppendFramed(it->second.control, MessageKind::Despawn, body);
    // Peers that have not been sent the spawn just lose the queued entry. Entries for objects
    // destroyed meanwhile are swept out as well.
    for (auto& [pid, p] : peers_)
        std::erase_if(p.pendingSpawns,
                      [&](const engine::Ref<NetworkObject>& r) { return r.get() == &o || !r; });
    o.observers_.clear();
    // Erased before the callbacks, so on this path Find(id) already gives null inside
    // OnNetworkDespawn.
    objects_.erase(id);
    FinishLocalDespawn(o);
    if (destroy) engine::Destroy(o.gameObject());
}

void Session::ObjectDestroyed(NetworkObject& o) {
    // While End is running it tears the objects down itself, so a destruction it sets off is
    // ignored here.
    if (ending_) return;
    if (role_ == Role::Server) {
        // Passing false skips the Destroy call, as the object is already being destroyed.
        Despawn(o, false);
        return;
    }
    // Scene loads and the engine's own teardown destroy copies too; only a deliberate Destroy is
    // a mistake worth reporting.
    bool deliberate = false;
    // Destroying a parent takes its children along, so the request may sit on an ancestor; the
    // walk goes up to the root.
    for (engine::Transform* t = o.transform(); t; t = t->parent())
        if (t->gameObject()->destroyRequested()) deliberate = true;
    if (deliberate && !manager_.sceneUnloading())
        Debug::LogError(Str("Networked object '", ObjectName(o),
                            "' was destroyed on a client; only the server removes networked objects, so the "
                            "client is now out of step for it"));
    // An object of this client's that goes with the game: its last changes still go out.
    if (active_ && welcomed_ && o.OwnerClientId() == manager_.LocalClientId()) WriteDeltas(o, Recipients(o));
    objects_.erase(o.networkId_);
    FinishLocalDespawn(o);
}

void Session::SpawnPlayerObject(ClientId id) {
    uint32_t tid = manager_.playerTemplateId;
    // A template id of 0 means that clients get no player object.
    if (tid == 0) return;
    const engine::Template* t = manager_.FindTemplate(tid);
    if (!t) {
        Debug::LogError(
            Str("The player template id ", tid, " is not registered; client ", id, " gets no player object"));
        // The client stays connected and its connected callback still runs; it is just left
        // without a player object.
        return;
    }
    engine::Engine::Scope scope(manager_.engine());
    engine::GameObject* go = engine::Instantiate(*t);
    if (auto* o = go->GetComponent<NetworkObject>())
        o->SpawnAsPlayerObject(id, manager_.playerObjectDestroyWithScene);
}

void Session::QueueServerCall(const NetworkBehaviour& b, uint32_t callId,
                              std::span<const uint8_t> parameters) {
    auto it = peers_.find(kServerClientId);
    // Without a connection to the server, or on the server itself, the call is dropped silently.
    if (role_ != Role::Client || it == peers_.end()) return;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    ServerCallMessage{b.NetworkObjectId(), b.behaviourIndex(), callId, {}}.WriteHeader(w);
    w.Bytes(parameters);
    // The call waits in the control buffer for the next Send, which appends its variable changes
    // after it. The server therefore runs the call before it applies changes that Send picks up in
    // the same tick, even if they were made earlier.
    AppendFramed(it->second.control, MessageKind::ServerCall, body);
}

NetworkObject* Session::Find(uint64_t id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
}

// A snapshot of plain pointers that keeps nothing alive, so it must not be held across code that
// may destroy objects.
std::vector<NetworkObject*> Session::Objects() const {
    std::vector<NetworkObject*> out;
    for (auto& [id, ref] : objects_)
        if (ref) out.push_back(ref.get());
    return out;
}

NetworkObject* Session::PlayerObject(ClientId client) const {
    auto it = players_.find(client);
    return it == players_.end() ? nullptr : it->second.get();
}

bool Session::DisconnectClient(ClientId client, DisconnectReason reason) {
    // False means nothing was done: this is a client, or no such peer is admitted. The host's own
    // player has no Peer and cannot be disconnected this way.
    if (role_ != Role::Server) return false;
    auto it = peers_.find(client);
    if (it == peers_.end()) return false;
    // Disconnected here with `reason`: RemoveClient must not disconnect it again as a misbehaving peer.
    const ConnectionId c = it->second.connection;
    it->second.doomed = false;
    transport_->Disconnect(c, static_cast<uint32_t>(reason));
    RemoveClient(client);
    return true;
}

std::vector<ClientId> Session::Clients() const {
    std::vector<ClientId> out;
    if (role_ != Role::Server) return out;
    // The host's player has no entry in peers_ and must be added by hand. Pending connections are
    // left out.
    if (host_) out.push_back(kServerClientId);
    for (auto& [id, p] : peers_) out.push_back(id);
    return out;
}

ConnectionStats Session::Stats(ClientId client) const {
    // A client has just the one link, so the argument is ignored there. On a server, an id without
    // a Peer gives default statistics.
    if (role_ == Role::Client) return transport_->Stats(transport_->serverConnection());
    auto it = peers_.find(client);
    return it == peers_.end() ? ConnectionStats{} : transport_->Stats(it->second.connection);
}

// ---------------------------------------------------------------- sending

std::vector<Session::Peer*> Session::Recipients(const NetworkObject& o) {
    // A client writes to the server and nowhere else; the server writes to an object's observers.
    // The pointers lead into peers_, so they must be used before a peer is removed.
    std::vector<Peer*> out;
    if (role_ == Role::Client) {
        auto it = peers_.find(kServerClientId);
        if (it != peers_.end()) out.push_back(&it->second);
        return out;
    }
    for (ClientId c : o.observers_) {
        if (c == o.OwnerClientId()) continue;  // the owner already has its own values
        auto it = peers_.find(c);
        if (it != peers_.end()) out.push_back(&it->second);
    }
    return out;
}

void Session::WriteDeltas(NetworkObject& o, const std::vector<Peer*>& to) {
    // The message is built once in the shared scratch buffer and copied to each recipient, so all
    // of them get the same bytes.
    scratch_.clear();
    ByteWriter w(scratch_);
    VariableDeltaMessage{o.networkId_, {}}.WriteHeader(w);
    size_t header = scratch_.size();
    for (auto& ref : o.behaviours_) {
        NetworkBehaviour* b = ref.get();
        if (!b) continue;
        const auto& vars = b->variables();
        // One bit per variable, for the first 64: if variables 0 and 2 changed, the mask is 101 in
        // binary, which is 5. It is completed before any value is written because the reader needs
        // it in front of the values.
        uint64_t mask = 0;
        for (size_t i = 0; i < vars.size() && i < 64; ++i)
            if (vars[i]->changedSinceSent()) mask |= uint64_t{1} << i;
        if (!mask) continue;
        // The receiver refuses groups whose index does not rise, so this loop has to visit the
        // components in index order.
        VariableDeltaMessage::WriteGroupHeader(w, b->behaviourIndex(), mask);
        for (size_t i = 0; i < vars.size() && i < 64; ++i)
            if (mask >> i & 1) {
                vars[i]->WriteDelta(w);
                // Marked as sent even when the recipient list is empty. A client that joins later
                // is not behind, since its spawn carries the current values.
                vars[i]->MarkSent();
            }
    }
    // Nothing after the header means no variable changed, so no message is sent.
    if (scratch_.size() == header) return;
    for (Peer* p : to) AppendFramed(p->control, MessageKind::VariableDelta, scratch_);
}

void Session::WriteSpawn(NetworkObject& o, std::vector<uint8_t>& out) const {
    std::vector<uint8_t> state;
    ByteWriter sw(state);
    sw.VarU32(static_cast<uint32_t>(o.behaviours_.size()));
    std::vector<uint8_t> part;
    for (auto& ref : o.behaviours_) {
        // A destroyed component still takes its place with an empty part, because the receiver
        // compares the count with its own template and matches parts by position.
        part.clear();
        if (NetworkBehaviour* b = ref.get()) {
            ByteWriter pw(part);
            for (NetworkVariableBase* v : b->variables()) v->WriteSpawn(pw);
            b->WriteSpawnExtra(pw);
        }
        sw.VarU32(static_cast<uint32_t>(part.size()));
        sw.Bytes(part);
    }
    SpawnMessage m;
    m.objectId = o.networkId_;
    m.templateId = o.templateId_;
    m.owner = o.owner_;
    m.playerObject = o.playerObject_;
    m.destroyWithScene = o.destroyWithScene_;
    m.position = o.transform()->position();
    m.rotation = o.transform()->rotation();
    std::vector<uint8_t> body;
    ByteWriter w(body);
    m.Write(w, state);
    AppendFramed(out, MessageKind::Spawn, body);
}

void Session::AppendMotion(Peer& p, const TransformSample& s) {
    const Delivery d = Delivery::Unreliable;
    // Starts a new packet when fewer than 32 bytes are left in the last one. If the limit were
    // 1200, a packet holding 1168 bytes would take another sample and one holding 1169 would not.
    // Packets stay within the limit as long as a sample needs at most 32 bytes.
    if (p.motion.empty() || p.motion.back().second.size() > kMaxUnreliablePacketBytes - 32)
        p.motion.emplace_back(d, std::vector<uint8_t>{});
    ByteWriter w(p.motion.back().second);
    s.Write(w);
}

void Session::FlushPeer(Peer& p) {
    if (!p.control.empty()) {
        // Everything queued since the last flush goes out as one payload, which is why OnPacket
        // loops over frames.
        transport_->Send(p.connection, static_cast<uint8_t>(Channel::Control), Delivery::Reliable, p.control);
        p.control.clear();
    }
    for (auto& [d, bytes] : p.motion)
        transport_->Send(p.connection, static_cast<uint8_t>(Channel::Motion), d, bytes);
    p.motion.clear();
}

void Session::Send(uint64_t tick) {
    if (!active_) return;
    ClientId local = manager_.LocalClientId();
    for (auto& [id, ref] : objects_) {
        NetworkObject* o = ref.get();
        if (!o) continue;
        bool owned = o->OwnerClientId() == local;
        // Clients send for their own objects, and not before the welcome has told them their id.
        // This skips the object without leaving the method, so a queued hello is still flushed
        // below.
        if (role_ == Role::Client && (!owned || !welcomed_)) continue;
        std::vector<Peer*> to = Recipients(*o);
        WriteDeltas(*o, to);
        NetworkTransform* nt = o->networkTransform();
        if (!nt) continue;
        if (owned) {
            TransformSample s;
            if (nt->ProduceSample(tick, s)) {
                s.objectId = o->networkId_;
                for (Peer* p : to) AppendMotion(*p, s);
            }
        } else {
            // Relays what the owner sent since the last tick. Recipients leaves the owner out, so
            // its own samples do not come back to it.
            for (const TransformSample& s : nt->pendingForward)
                for (Peer* p : to) AppendMotion(*p, s);
        }
        // Cleared whether or not anyone was listening, so old samples are not relayed to a later
        // observer.
        nt->pendingForward.clear();
    }
    // Spawns last: their state then equals the baseline that later changes build on.
    for (auto& [cid, p] : peers_) {
        for (auto& ref : p.pendingSpawns) {
            NetworkObject* o = ref.get();
            // The object may have been destroyed or despawned between being queued and now.
            if (!o || !o->IsSpawned()) continue;
            WriteSpawn(*o, p.control);
            // Added after the changes above were written, so the peer starts receiving changes
            // with the next Send, when it already has the spawn to apply them to.
            o->observers_.push_back(cid);
        }
        p.pendingSpawns.clear();
    }
    for (auto& [cid, p] : peers_) FlushPeer(p);
    transport_->Flush();
}

// ---------------------------------------------------------------- ending

void Session::End(uint32_t reason) {
    if (!active_) return;
    // Cleared first, so a callback below that ends the session again returns at once and the loop
    // in Receive stops.
    active_ = false;
    ending_ = true;
    // What is queued still goes out (a last change, a despawn) before the goodbye, and so do the
    // changes made since the last tick: the other peers keep this peer's last values.
    ClientId local = manager_.LocalClientId();
    for (auto& [id, ref] : objects_) {
        NetworkObject* o = ref.get();
        // The same rule as in Send: a client speaks for its own objects, once welcomed. Spawns
        // still waiting in pendingSpawns are not written.
        if (!o || (role_ == Role::Client && (o->OwnerClientId() != local || !welcomed_))) continue;
        WriteDeltas(*o, Recipients(*o));
    }
    // Must come before Shutdown, after which the transport can no longer carry these bytes.
    for (auto& [cid, p] : peers_) FlushPeer(p);
    transport_->Shutdown(reason);
    std::vector<engine::Ref<NetworkObject>> all;
    // The despawn callbacks run game code, so the loop below walks its own list while objects_ is
    // already empty and Find gives null. Each Ref is tested because an earlier callback may have
    // destroyed the object.
    for (auto& [id, ref] : objects_) all.push_back(ref);
    objects_.clear();
    for (auto& ref : all) {
        if (!ref) continue;
        FinishLocalDespawn(*ref);
        engine::Destroy(ref->gameObject());
    }
    players_.clear();
    peers_.clear();
    pending_.clear();
    byConnection_.clear();
    ending_ = false;
}

}  // namespace net
