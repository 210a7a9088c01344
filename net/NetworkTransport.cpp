/*
 * Builds the transport a session talks through, from settings stored beforehand. Choosing an
 * address or relay data also selects the protocol, so the later of the two calls wins, and
 * CreateTransport reads that choice when it runs. With MOTO_NET_ENET defined it opens ENet,
 * directly or through a relay; otherwise peers meet in memory within one process. In both builds a
 * custom factory takes precedence over the protocol, and a null result means failure.
 */
#include "net/NetworkTransport.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "net/protocol/Protocol.h"

#ifndef MOTO_NET_ENET
#include <map>

#include "net/transport/MemoryTransport.h"
#endif

namespace net {

using engine::Debug;
using engine::Str;

void NetworkTransport::SetConnectionData(std::string address, uint16_t port, std::string listenAddress) {
    connectionData.address = std::move(address);
    connectionData.port = port;
    connectionData.serverListenAddress = std::move(listenAddress);
    protocol_ = Protocol::Direct;
}

void NetworkTransport::SetRelayServerData(RelayServerData data) {
    relay_ = std::move(data);
    protocol_ = Protocol::Relay;
}

#ifdef MOTO_NET_ENET
std::unique_ptr<Transport> NetworkTransport::CreateTransport(bool asServer) {
    // Cleared first, so that after a failure or with a custom factory boundPort() and wireTotals()
    // report zero instead of reading the previous transport.
    enet_ = nullptr;
    std::unique_ptr<Transport> t;
    if (transportFactory) {
        t = transportFactory();
    } else {
        EnetSettings s;
        s.maxConnections = maxConnections;
        s.maxConnectionsPerAddress = maxConnectionsPerAddress;
        s.disconnectTimeoutMs = disconnectTimeoutMs;
        s.connectTimeoutMs = connectTimeoutMs;
        s.pingIntervalMs = pingIntervalMs;
        s.version = kProtocolVersion;
        s.channelCount = kChannelCount;
        s.maxPacketBytes = kMaxPacketBytes;
        std::unique_ptr<EnetTransport> enet;
        if (protocol_ == Protocol::Direct) {
            s.address = connectionData.address;
            s.port = connectionData.port;
            s.listenAddress = connectionData.serverListenAddress;
            enet = std::make_unique<EnetTransport>(s);
        } else {
            // Both are needed below: the data is dereferenced and the factory is called with it.
            if (!relay_ || !relayHooksFactory) {
                Debug::LogError(
                    Str("Transport on '", gameObject()->name,
                        "': relay server data is set but no relay client is installed (relayHooksFactory)"));
                return nullptr;
            }
            RelayHooks hooks = relayHooksFactory(*relay_, asServer);
            if (!hooks.binding) {
                Debug::LogError("Transport: the relay client could not prepare a binding");
                return nullptr;
            }
            // Through the relay the host's socket is an ordinary ephemeral one; the relay forwards.
            s.address = "0.0.0.0";
            s.port = 0;
            enet = std::make_unique<EnetTransport>(s, std::move(hooks.binding), std::move(hooks.codec));
        }
        // Taken before the move empties `enet`, and before wrapping hides the concrete type. It
        // does not own the transport; the returned pointer does.
        enet_ = enet.get();
        t = std::move(enet);
    }
    if (t && wrapTransport) t = wrapTransport(std::move(t));
    return t;
}

uint16_t NetworkTransport::boundPort() const {
    return enet_ ? enet_->boundPort() : 0;
}

WireTotals NetworkTransport::wireTotals() const {
    return enet_ ? enet_->wireTotals() : WireTotals{};
}
#else
namespace {
// The in-memory networks of this process, one per address and port, as sockets would be.
std::shared_ptr<MemoryNetwork> NetworkAt(const std::string& address, uint16_t port) {
    // Weak entries let a network end with its last user; the next request for that name then
    // starts an empty one. The key is plain text, so two spellings of one host give two separate
    // networks.
    static std::map<std::string, std::weak_ptr<MemoryNetwork> > networks;
    std::string name = Str(address, ":", port);
    // A new name gets an empty entry here, which locks to null just as an expired one does.
    auto network = networks[name].lock();
    if (!network) {
        network = std::make_shared<MemoryNetwork>();
        networks[name] = network;
    }
    return network;
}
}  // namespace

std::unique_ptr<Transport> NetworkTransport::CreateTransport(bool asServer) {
    memoryPort_ = 0;
    std::unique_ptr<Transport> t;
    if (transportFactory) {
        t = transportFactory();
    } else if (protocol_ == Protocol::Relay) {
        Debug::LogError(
            Str("Transport on '", gameObject()->name,
                "': this build has no sockets, so the relay cannot be reached; only the local game runs"));
        return nullptr;
    } else {
        t = std::make_unique<MemoryTransport>(NetworkAt(connectionData.address, connectionData.port));
        // Only a server reports a port; for a client boundPort() stays 0.
        if (asServer) memoryPort_ = connectionData.port;
    }
    if (t && wrapTransport) t = wrapTransport(std::move(t));
    return t;
}

uint16_t NetworkTransport::boundPort() const {
    return memoryPort_;
}

WireTotals NetworkTransport::wireTotals() const {
    return WireTotals{};
}
#endif

}  // namespace net
