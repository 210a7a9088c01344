#pragma once
// Header-only glue between the services client's allocations and the networking layer's relay
// transport, for the code that links both (the game).
#include <algorithm>

#include "net/NetworkTransport.h"
#include "net/RelayServerData.h"
#include "net/transport/RelayClient.h"
#include "services/client/ServicesClient.h"

namespace services {

// The allocation as the networking layer takes it: one relay endpoint per connection type ("udp"
// plain, "dtls" with payloads sealed end to end); the host secret rides in the connection data.
inline net::RelayAllocation ToNetAllocation(const Allocation& a) {
    net::RelayAllocation n;
    n.allocationId = a.allocationIdBytes;
    n.endpoints.push_back({"udp", a.relayHost, a.relayPort, false});
    n.endpoints.push_back({"dtls", a.relayHost, a.relayPort, true});
    n.key = a.key;
    n.connectionData = a.hostSecret;
    if (a.isJoin) n.hostConnectionData = a.hostSecret;
    n.isJoin = a.isJoin;
    return n;
}

// A factory for NetworkTransport::relayHooksFactory.
inline net::NetworkTransport::RelayHooks MakeRelayHooks(const net::RelayServerData& d, bool asServer) {
    net::RelayPeerConfig c;
    c.relayHost = d.address;
    c.relayPort = d.port;
    if (d.allocationId.size() == c.allocationId.size())
        std::copy(d.allocationId.begin(), d.allocationId.end(), c.allocationId.begin());
    c.key = d.key;
    c.hostSecret = d.isHost ? d.connectionData : d.hostConnectionData;
    c.encrypt = d.isSecure;
    net::NetworkTransport::RelayHooks hooks;
    hooks.binding = net::MakeRelayBinding(c, asServer);
    if (c.encrypt) hooks.codec = net::MakeRelayPayloadCodec(c, asServer);
    return hooks;
}

}  // namespace services
