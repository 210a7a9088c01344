#include "net/NetworkTransport.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "net/protocol/Protocol.h"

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

std::unique_ptr<Transport> NetworkTransport::CreateTransport(bool asServer) {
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

}  // namespace net
