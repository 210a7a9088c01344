/*
 * Passes packets between endpoints in one process by pushing events straight into the receiver's
 * inbox. Each transport owns its endpoint through self_, while the shared MemoryNetwork holds the
 * current server and maps connection ids to clients. Send, Disconnect and Shutdown write to the
 * other side's inbox, and Poll drains this side's. A server must be started before its clients, or
 * they get a Disconnected event. There is no locking, so transports on one network belong on one
 * thread.
 */
#include "net/transport/MemoryTransport.h"

namespace net {

struct MemoryNetwork::Endpoint {
    bool server = false;
    bool open = true;
    ConnectionId connection = kNoConnection;  // client: its id on the server, also used locally
    std::deque<TransportEvent> inbox;
    std::map<ConnectionId, ConnectionStats> stats;
};

MemoryTransport::MemoryTransport(std::shared_ptr<MemoryNetwork> network) : network_(std::move(network)) {}

MemoryTransport::~MemoryTransport() {
    Shutdown(0);
}

bool MemoryTransport::StartServer() {
    if (self_ || network_->server) return false;
    self_ = std::make_shared<MemoryNetwork::Endpoint>();
    self_->server = true;
    network_->server = self_;
    return true;
}

bool MemoryTransport::StartClient() {
    if (self_) return false;
    self_ = std::make_shared<MemoryNetwork::Endpoint>();
    auto server = network_->server;
    if (!server || !server->open) {
        // A missing server is reported by the first Poll, so the call still returns true.
        self_->inbox.push_back(TransportEvent::Of(TransportEvent::Kind::Disconnected, 1));
        self_->connection = 1;
        return true;
    }
    ConnectionId id = network_->nextConnection++;
    self_->connection = id;
    network_->clients[id] = self_;
    server->inbox.push_back(TransportEvent::Of(TransportEvent::Kind::Connected, id));
    self_->inbox.push_back(TransportEvent::Of(TransportEvent::Kind::Connected, id));
    return true;
}

void MemoryTransport::Shutdown(uint32_t reason) {
    if (!self_) return;
    self_->open = false;
    if (self_->server) {
        for (auto& [id, weak] : network_->clients)
            if (auto c = weak.lock(); c && c->open)
                c->inbox.push_back(TransportEvent::Of(TransportEvent::Kind::Disconnected, id, reason));
        network_->clients.clear();
        network_->server.reset();
    } else if (auto s = network_->server; s && network_->clients.erase(self_->connection)) {
        s->inbox.push_back(TransportEvent::Of(TransportEvent::Kind::Disconnected, self_->connection, reason));
    }
    // Unpolled events and statistics go with the endpoint, and the transport can then be started
    // again.
    self_.reset();
}

bool MemoryTransport::Send(ConnectionId to, uint8_t channel, Delivery delivery,
                           std::span<const uint8_t> payload) {
    if (!self_) return false;
    std::shared_ptr<MemoryNetwork::Endpoint> target;
    // Both sides know a connection by the same id, so the id sent to is also the one the receiver
    // sees as the source.
    ConnectionId from = to;
    if (self_->server) {
        auto it = network_->clients.find(to);
        if (it == network_->clients.end()) return false;
        target = it->second.lock();
    } else {
        if (to != self_->connection || !network_->clients.count(to)) return false;
        target = network_->server;
    }
    if (!target || !target->open) return false;
    TransportEvent ev = TransportEvent::Of(TransportEvent::Kind::Data, from);
    ev.channel = channel;
    ev.delivery = delivery;
    ev.payload.assign(payload.begin(), payload.end());
    target->inbox.push_back(std::move(ev));
    // Sent bytes count at once, received ones only in the receiver's Poll: after a 10-byte Send,
    // the other side's bytesReceived stays unchanged until it takes the packet.
    auto& s = self_->stats[to];
    s.bytesSent += payload.size();
    s.packetsSent += 1;
    return true;
}

void MemoryTransport::Disconnect(ConnectionId who, uint32_t reason) {
    if (!self_) return;
    if (self_->server) {
        auto it = network_->clients.find(who);
        if (it == network_->clients.end()) return;
        if (auto c = it->second.lock())
            c->inbox.push_back(TransportEvent::Of(TransportEvent::Kind::Disconnected, who, reason));
        // Later sends fail in both directions because both look the id up in this map; packets
        // queued before the Disconnected event can still be polled.
        network_->clients.erase(it);
    } else {
        Shutdown(reason);
    }
}

bool MemoryTransport::Poll(TransportEvent& out) {
    if (!self_ || self_->inbox.empty()) return false;
    out = std::move(self_->inbox.front());
    self_->inbox.pop_front();
    if (out.kind == TransportEvent::Kind::Data) {
        auto& s = self_->stats[out.connection];
        s.bytesReceived += out.payload.size();
        s.packetsReceived += 1;
    }
    return true;
}

// No connection check is made, so `from` may be an id the network never issued; Poll still counts
// the packet under it.
void MemoryTransport::Inject(ConnectionId from, uint8_t channel, Delivery delivery,
                             std::span<const uint8_t> payload) {
    if (!self_) return;
    TransportEvent ev = TransportEvent::Of(TransportEvent::Kind::Data, from);
    ev.channel = channel;
    ev.delivery = delivery;
    ev.payload.assign(payload.begin(), payload.end());
    self_->inbox.push_back(std::move(ev));
}

ConnectionStats MemoryTransport::Stats(ConnectionId who) const {
    if (!self_) return {};
    auto it = self_->stats.find(who);
    return it == self_->stats.end() ? ConnectionStats{} : it->second;
}

ConnectionId MemoryTransport::serverConnection() const {
    return self_ && !self_->server ? self_->connection : kNoConnection;
}

}  // namespace net
