#include "net/transport/EnetTransport.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

namespace net {

using engine::Debug;
using engine::Str;

namespace {

// ENet's initialisation is process-wide; on the platforms we build for it holds no state, but
// it is still paired as the library asks.
std::mutex gEnetMutex;
int gEnetUsers = 0;

// Counts users so that only the first one initialises ENet. A failed initialisation leaves the
// count at 0, so the next caller tries again.
bool AcquireEnet() {
    std::lock_guard lock(gEnetMutex);
    if (gEnetUsers == 0 && enet_initialize() != 0) return false;
    ++gEnetUsers;
    return true;
}
// Must be paired with a successful acquire. With two hosts alive the count goes 2, 1, 0, and ENet
// is shut down only at the last step.
void ReleaseEnet() {
    std::lock_guard lock(gEnetMutex);
    if (--gEnetUsers == 0) enet_deinitialize();
}

// ENet's intercept callback gets no context pointer, so hosts that have one are looked up here.
// Entries live exactly as long as their host; each host is only serviced from its own thread.
std::mutex gInterceptMutex;
std::unordered_map<ENetHost*, EnetTransport*> gInterceptors;

int InterceptThunk(ENetHost* host, ENetEvent* event) {
    EnetTransport* t = nullptr;
    {
        // The lock covers the lookup alone and is released before the call below, so a binding at
        // work on one host does not hold up the others.
        std::lock_guard lock(gInterceptMutex);
        auto it = gInterceptors.find(host);
        if (it != gInterceptors.end()) t = it->second;
    }
    // Zero tells ENet that the datagram was not consumed and should be handled as usual.
    return t ? t->Intercept(event) : 0;
}

bool ResolveAddress(const std::string& text, uint16_t port, ENetAddress& out) {
    out.port = port;
    if (text.empty() || text == "0.0.0.0") {
        out.host = ENET_HOST_ANY;
        return true;
    }
    if (enet_address_set_host_ip(&out, text.c_str()) == 0) return true;
    return enet_address_set_host(&out, text.c_str()) == 0;
}

// Gives 0 for a peer whose data pointer is null. Ids start at 1, so 0 can stand for a peer that is
// not reported.
ConnectionId IdOf(const ENetPeer* peer) {
    return static_cast<ConnectionId>(reinterpret_cast<uintptr_t>(peer->data));
}

}  // namespace

EnetTransport::EnetTransport(EnetSettings settings, std::unique_ptr<RelayBinding> binding,
                             std::unique_ptr<PayloadCodec> codec)
    : settings_(std::move(settings)), binding_(std::move(binding)), codec_(std::move(codec)) {}

EnetTransport::~EnetTransport() {
    Shutdown(static_cast<uint32_t>(DisconnectReason::Shutdown));
}

bool EnetTransport::CreateHost(bool server) {
    if (host_) {
        Debug::LogError("ENet transport: already started; shut it down first");
        return false;
    }
    if (!AcquireEnet()) {
        Debug::LogError("ENet transport: ENet could not be initialised");
        return false;
    }
    ENetAddress bindAddress;
    if (server) {
        const std::string& bindText =
            settings_.listenAddress.empty() ? settings_.address : settings_.listenAddress;
        if (!ResolveAddress(bindText, settings_.port, bindAddress)) {
            Debug::LogError(Str("ENet transport: cannot resolve the listen address '", bindText, "'"));
            ReleaseEnet();
            return false;
        }
    }
    host_ = enet_host_create(server ? &bindAddress : nullptr, server ? settings_.maxConnections : 1,
                             settings_.channelCount, 0, 0);
    if (!host_) {
        if (server)
            Debug::LogError(Str("ENet transport: cannot listen on ",
                                settings_.listenAddress.empty() ? settings_.address : settings_.listenAddress,
                                ":", settings_.port, " (address in use or not local)"));
        else
            Debug::LogError("ENet transport: cannot create the client socket");
        ReleaseEnet();
        return false;
    }
    host_->maximumPacketSize = settings_.maxPacketBytes;
    host_->maximumWaitingData = 4 * static_cast<size_t>(settings_.maxPacketBytes);
    server_ = server;
    if (binding_) {
        {
            std::lock_guard lock(gInterceptMutex);
            gInterceptors[host_] = this;
        }
        host_->intercept = InterceptThunk;
        binding_->Begin(host_, server);
        binding_pending_ = true;
    }
    return true;
}

bool EnetTransport::StartServer() {
    return CreateHost(true);
}

bool EnetTransport::StartClient() {
    if (!CreateHost(false)) return false;
    // With a binding the address to connect to is not known yet; Pump connects once the relay is
    // ready.
    if (!binding_pending_) Connect();
    return true;
}

void EnetTransport::Connect() {
    ENetAddress to;
    if (binding_) {
        to = binding_->connectAddress();
    } else if (!ResolveAddress(settings_.address, settings_.port, to) || to.host == ENET_HOST_ANY) {
        Debug::LogError(Str("ENet transport: cannot resolve the server address '", settings_.address, "'"));
        events_.push_back(TransportEvent::Of(TransportEvent::Kind::Failed));
        return;
    }
    ENetPeer* peer = enet_host_connect(host_, &to, settings_.channelCount, settings_.version);
    if (!peer) {
        Debug::LogError("ENet transport: cannot start connecting");
        events_.push_back(TransportEvent::Of(TransportEvent::Kind::Failed));
        return;
    }
    ConnectionId id = nextConnection_++;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    ConfigurePeer(peer, true);
    peers_[id] = peer;
    stats_[id] = {};
    serverConnection_ = id;
}

void EnetTransport::ConfigurePeer(ENetPeer* peer, bool connecting) const {
    uint32_t timeout = connecting ? settings_.connectTimeoutMs : settings_.disconnectTimeoutMs;
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeout, timeout);
    enet_peer_ping_interval(peer, settings_.pingIntervalMs);
    if (!connecting) {
        // ENet's packet throttle drops unreliable packets on the sending side whenever the round
        // trip grows past its recent mean, which jitter and loss do all the time: on a bad link
        // most transform samples would never leave. The game sends little, so the throttle
        // stays fully open (no congestion control for unreliable data).
        peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
        peer->packetThrottleLimit = ENET_PEER_PACKET_THROTTLE_SCALE;
        peer->packetThrottleAcceleration = ENET_PEER_PACKET_THROTTLE_SCALE;
        peer->packetThrottleDeceleration = 0;
    }
}

void EnetTransport::Shutdown(uint32_t reason) {
    if (!host_) return;
    // The goodbye goes once the other side has taken everything sent before it: a receiver drops
    // what it has not handed over yet when a disconnect arrives with it.
    enet_uint32 roundTrip = 0;
    for (auto& [id, peer] : peers_) {
        if (peer->state == ENET_PEER_STATE_CONNECTED) roundTrip = std::max(roundTrip, peer->roundTripTime);
        if (settings_.shutdownLingerMs > 0)
            enet_peer_disconnect_later(peer, reason);
        else
            enet_peer_disconnect(peer, reason);
    }
    enet_host_flush(host_);
    Linger(std::min<uint32_t>(settings_.shutdownLingerMs, std::max<uint32_t>(100, 8 * roundTrip)));
    // Whoever has not answered by now gets the goodbye at once.
    for (auto& [id, peer] : peers_) {
        if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->state != ENET_PEER_STATE_ZOMBIE)
            enet_peer_disconnect(peer, reason);
        if (codec_) codec_->ConnectionClosed(id);
    }
    enet_host_flush(host_);
    CollectTotals();
    if (binding_) {
        std::lock_guard lock(gInterceptMutex);
        gInterceptors.erase(host_);
    }
    enet_host_destroy(host_);
    host_ = nullptr;
    peers_.clear();
    events_.clear();
    serverConnection_ = kNoConnection;
    binding_pending_ = false;
    relayLost_ = false;
    ReleaseEnet();
}

void EnetTransport::Linger(uint32_t ms) {
    // The last reliable packets and the disconnect are resent until the other side has taken
    // them, so a peer that leaves a lossy link is seen to leave (and with its last values) at
    // once instead of timing out. ENet's own clock may be driven by a simulation, so the wait is
    // measured on the steady clock and the host is serviced without blocking.
    if (ms == 0 || peers_.empty()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ENetEvent ev;
    while (std::chrono::steady_clock::now() < deadline) {
        bool open = false;
        for (auto& [id, peer] : peers_)
            if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->state != ENET_PEER_STATE_ZOMBIE)
                open = true;
        if (!open) return;
        CapRetransmitWaits();
        while (enet_host_service(host_, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool EnetTransport::Send(ConnectionId to, uint8_t channel, Delivery delivery,
                         std::span<const uint8_t> payload) {
    auto it = peers_.find(to);
    if (it == peers_.end() || channel >= settings_.channelCount) return false;
    std::span<const uint8_t> bytes = payload;
    if (codec_) {
        scratch_.clear();
        if (!codec_->Seal(to, channel, delivery, payload, scratch_)) return false;
        bytes = scratch_;
    }
    uint32_t flags = delivery == Delivery::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return false;
    if (enet_peer_send(it->second, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    auto& s = stats_[to];
    s.bytesSent += payload.size();
    s.packetsSent += 1;
    return true;
}

void EnetTransport::Disconnect(ConnectionId who, uint32_t reason) {
    auto it = peers_.find(who);
    if (it == peers_.end()) return;
    enet_peer_disconnect(it->second, reason);
    it->second->data = nullptr;  // events that still come for it are not reported
    Closed(who);
}

// Forgets the connection but keeps its stats entry, so Stats still answers for it afterwards.
void EnetTransport::Closed(ConnectionId id) {
    peers_.erase(id);
    if (codec_) codec_->ConnectionClosed(id);
    if (id == serverConnection_) serverConnection_ = kNoConnection;
}

int EnetTransport::Intercept(ENetEvent* event) {
    return binding_ ? binding_->Intercept(host_, event) : 0;
}

void EnetTransport::Pump() {
    if (!host_) return;
    if (binding_pending_) {
        enet_host_service(host_, nullptr, 0);  // lets the intercept hook see the relay's answers
        switch (binding_->Poll(host_)) {
            case RelayBinding::State::Pending:
                return;
            case RelayBinding::State::Failed:
                binding_pending_ = false;
                Debug::LogError(Str("ENet transport: ", binding_->failure()));
                events_.push_back(TransportEvent::Of(TransportEvent::Kind::Failed));
                return;
            case RelayBinding::State::Ready:
                binding_pending_ = false;
                if (!server_) Connect();
                break;
        }
    }
    CapRetransmitWaits();
    ENetEvent ev;
    while (host_ && enet_host_service(host_, &ev, 0) > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                if (server_) {
                    if (ev.data != settings_.version) {
                        Debug::LogError(Str("ENet transport: refused a client with protocol version ",
                                            ev.data, " (this server speaks ", settings_.version, ")"));
                        enet_peer_disconnect(ev.peer,
                                             static_cast<uint32_t>(DisconnectReason::VersionMismatch));
                        ev.peer->data = nullptr;
                        break;
                    }
                    if (!binding_ && settings_.maxConnectionsPerAddress > 0) {
                        uint32_t fromAddress = 0;
                        for (auto& [cid, peer] : peers_)
                            if (peer->address.host == ev.peer->address.host) ++fromAddress;
                        if (fromAddress >= settings_.maxConnectionsPerAddress) {
                            Debug::LogError(Str("ENet transport: refused a connection: ", fromAddress,
                                                " clients are already connected from its address"));
                            enet_peer_disconnect(ev.peer,
                                                 static_cast<uint32_t>(DisconnectReason::ServerFull));
                            ev.peer->data = nullptr;
                            break;
                        }
                    }
                    ConnectionId id = nextConnection_++;
                    ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                    ConfigurePeer(ev.peer, false);
                    peers_[id] = ev.peer;
                    stats_[id] = {};
                    if (codec_) codec_->ConnectionOpened(id);
                    events_.push_back(TransportEvent::Of(TransportEvent::Kind::Connected, id));
                } else {
                    ConnectionId id = IdOf(ev.peer);
                    if (!id) break;
                    ConfigurePeer(ev.peer, false);
                    if (codec_) codec_->ConnectionOpened(id);
                    events_.push_back(TransportEvent::Of(TransportEvent::Kind::Connected, id));
                }
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                ConnectionId id = IdOf(ev.peer);
                if (id && peers_.count(id)) {
                    TransportEvent out = TransportEvent::Of(TransportEvent::Kind::Data, id);
                    out.channel = ev.channelID;
                    out.delivery = (ev.packet->flags & ENET_PACKET_FLAG_RELIABLE) ? Delivery::Reliable
                                                                                  : Delivery::Unreliable;
                    std::span<const uint8_t> data(ev.packet->data, ev.packet->dataLength);
                    bool ok = true;
                    if (codec_) {
                        ok = codec_->Open(id, ev.channelID, out.delivery, data, out.payload);
                    } else {
                        out.payload.assign(data.begin(), data.end());
                    }
                    if (ok) {
                        auto& s = stats_[id];
                        s.bytesReceived += out.payload.size();
                        s.packetsReceived += 1;
                        events_.push_back(std::move(out));
                    } else if (out.delivery == Delivery::Reliable) {
                        Debug::LogError(
                            "ENet transport: a reliable packet failed its check; ending the connection");
                        enet_peer_disconnect(ev.peer, static_cast<uint32_t>(DisconnectReason::Malformed));
                        ev.peer->data = nullptr;
                        Closed(id);
                        events_.push_back(
                            TransportEvent::Of(TransportEvent::Kind::Disconnected, id,
                                               static_cast<uint32_t>(DisconnectReason::Malformed)));
                    } else {
                        Debug::LogError("ENet transport: dropped an unreliable packet that failed its check");
                    }
                }
                enet_packet_destroy(ev.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                ConnectionId id = IdOf(ev.peer);
                if (id && peers_.count(id)) {
                    Closed(id);
                    events_.push_back(TransportEvent::Of(TransportEvent::Kind::Disconnected, id, ev.data));
                }
                ev.peer->data = nullptr;
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    if (host_ && binding_ && !relayLost_ && binding_->Poll(host_) == RelayBinding::State::Failed) {
        // The relay released the allocation (its notice is signed): end every connection now
        // instead of waiting for ENet's timeouts.
        relayLost_ = true;
        Debug::LogError(Str("ENet transport: ", binding_->failure()));
        for (auto& [id, peer] : peers_) {
            peer->data = nullptr;
            enet_peer_reset(peer);
            if (codec_) codec_->ConnectionClosed(id);
            events_.push_back(TransportEvent::Of(TransportEvent::Kind::Disconnected, id,
                                                 static_cast<uint32_t>(DisconnectReason::Shutdown)));
        }
        peers_.clear();
        serverConnection_ = kNoConnection;
        events_.push_back(TransportEvent::Of(TransportEvent::Kind::Failed));
    }
    CollectTotals();
}

// Call repeatedly until it returns false. The host is serviced again only after the queued events
// have been handed out.
bool EnetTransport::Poll(TransportEvent& out) {
    if (events_.empty()) Pump();
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
}

void EnetTransport::CapRetransmitWaits() {
    // ENet doubles the wait before each resend of an unacknowledged reliable command and never
    // stops: at a fifth of the datagrams lost each way, a few losses in a row leave a command (and
    // every later one on its channel) waiting for many seconds, and then the peer is dropped as
    // timed out although the link works. The wait is held to one round trip and its variance
    // instead (the first wait, never doubled): every later packet on the channel waits behind a
    // lost one, so a lost copy is sent again as soon as its answer is overdue; a
    // link that is really gone is still dropped after disconnectTimeoutMs without any answer.
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
        const enet_uint32 cap = std::clamp<enet_uint32>(peer->roundTripTime + 4 * peer->roundTripTimeVariance,
                                                        kMinRetransmitWaitMs, kMaxRetransmitWaitMs);
        for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
             it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
            auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
            if (command->roundTripTimeout > cap) command->roundTripTimeout = cap;
        }
    }
}

void EnetTransport::Flush() {
    if (host_) enet_host_flush(host_);
    CollectTotals();
}

ConnectionStats EnetTransport::Stats(ConnectionId who) const {
    auto it = stats_.find(who);
    return it == stats_.end() ? ConnectionStats{} : it->second;
}

// Asks the socket rather than the settings, so a configured port of 0 yields the port the system
// picked.
uint16_t EnetTransport::boundPort() const {
    if (!host_) return 0;
    ENetAddress a;
    if (enet_socket_get_address(host_->socket, &a) != 0) return 0;
    return a.port;
}

// Moves ENet's 32-bit counters into 64-bit totals and zeroes them, so they neither wrap nor count
// twice: a total of 5000 and a counter of 1200 give 6200, and an immediate second call adds
// nothing.
void EnetTransport::CollectTotals() const {
    if (!host_) return;
    totals_.bytesSent += host_->totalSentData;
    totals_.datagramsSent += host_->totalSentPackets;
    totals_.bytesReceived += host_->totalReceivedData;
    totals_.datagramsReceived += host_->totalReceivedPackets;
    host_->totalSentData = host_->totalSentPackets = 0;
    host_->totalReceivedData = host_->totalReceivedPackets = 0;
}

WireTotals EnetTransport::wireTotals() const {
    CollectTotals();
    return totals_;
}

}  // namespace net
