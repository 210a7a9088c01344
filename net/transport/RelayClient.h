#pragma once
// The peer side of the relay data path: the bind step (a challenge answered with an HMAC of the
// allocation's authentication key) and end-to-end payload protection for connection type "dtls".
// Both plug into EnetTransport through RelayHooks.h; ENet itself is unchanged.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/transport/RelayHooks.h"

namespace net {

struct RelayPeerConfig {
    std::string relayHost;  // the relay's UDP address (numeric or a name)
    uint16_t relayPort = 0;
    std::array<uint8_t, 16> allocationId{};
    std::vector<uint8_t> key;         // the allocation's key (32 bytes)
    std::vector<uint8_t> hostSecret;  // the host's secret (32 bytes, or empty: key alone)
    bool encrypt = true;              // seal every payload end to end ("dtls")
    uint32_t bindTimeoutMs = 10000;   // the bind fails when the relay has not bound us by then (ms)
    // Host: a keepalive to the relay this often while bound (ms; 0: none). A host waiting for its
    // first client sends nothing else, and the relay releases an allocation whose host stayed
    // alone and silent too long; this stays well below the relay's limits.
    uint32_t keepaliveMs = 3000;
};

// Null when the configuration is unusable (key not 32 bytes, no relay address); the reason is logged.
std::unique_ptr<RelayBinding> MakeRelayBinding(const RelayPeerConfig& config, bool asServer);
std::unique_ptr<PayloadCodec> MakeRelayPayloadCodec(const RelayPeerConfig& config, bool asServer);

}  // namespace net
