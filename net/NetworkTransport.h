#pragma once
// The transport component on the manager's object: where to connect or listen (direct), or the
// relay to go through. The manager asks it for a fresh transport at every start.
//
// The relay path uses the same ENet transport with a bind step and payload protection plugged
// in; the relay service's client installs `relayHooksFactory`, which builds them from the relay
// server data.
//
// Builds without ENet (the browser's, which has no UDP) have no sockets: a direct start there
// runs on an in-memory network named by the address and port, so riding alone takes the same
// path through the manager; the relay path is refused with an error.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "net/RelayServerData.h"
#ifdef MOTO_NET_ENET
#include "net/transport/EnetTransport.h"
#endif
#include "net/transport/RelayHooks.h"

namespace net {

class NetworkTransport final : public engine::MonoBehaviour {
public:
    enum class Protocol { Direct, Relay };

    struct ConnectionAddressData {
        std::string address = "127.0.0.1";  // the server's address (clients), the bound one (server)
        uint16_t port = 7777;
        std::string serverListenAddress;  // server: bind here instead ("0.0.0.0" = every interface)
    };
    ConnectionAddressData connectionData;

    // Transport settings.
    uint32_t maxConnections = 16;
    uint32_t maxConnectionsPerAddress = 4;  // direct connections from one address at once
    uint32_t disconnectTimeoutMs = 10000;  // ms
    uint32_t connectTimeoutMs = 5000;      // ms
    uint32_t pingIntervalMs = 500;         // ms

    // Direct connection. With no listen address a server binds `address` itself, so the local
    // game on 127.0.0.1 is reachable from this machine only.
    void SetConnectionData(std::string address, uint16_t port, std::string listenAddress = {});
    // Later starts go through the relay.
    void SetRelayServerData(RelayServerData data);
    Protocol protocol() const { return protocol_; }
    const std::optional<RelayServerData>& relayServerData() const { return relay_; }

    struct RelayHooks {
        std::unique_ptr<RelayBinding> binding;
        std::unique_ptr<PayloadCodec> codec;
    };
    std::function<RelayHooks(const RelayServerData&, bool asServer)> relayHooksFactory;

    // Replaces the transport that would be built (an in-memory one, for tests).
    std::function<std::unique_ptr<Transport>()> transportFactory;
    // Wraps every transport built here (network simulation, such as packet loss).
    std::function<std::unique_ptr<Transport>(std::unique_ptr<Transport>)> wrapTransport;

    // Null (with an error logged) when no transport can be built.
    std::unique_ptr<Transport> CreateTransport(bool asServer);

    // The port the running server listens on (useful with port 0); 0 when not listening.
    uint16_t boundPort() const;
    // Datagram-level totals of the running ENet transport.
    WireTotals wireTotals() const;
    // Called by the manager when the transport it got from here is released.
    void TransportReleased() {
        enet_ = nullptr;
#ifndef MOTO_NET_ENET
        memoryPort_ = 0;
#endif
    }

private:
    Protocol protocol_ = Protocol::Direct;
    std::optional<RelayServerData> relay_;
#ifdef MOTO_NET_ENET
    EnetTransport* enet_ = nullptr;  // owned by the manager's session while it runs
#else
    void* enet_ = nullptr;
    uint16_t memoryPort_ = 0;  // the port of the in-memory server while it runs
#endif
};

}  // namespace net
