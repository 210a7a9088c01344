#pragma once
// What the transport needs to go through the relay service: the relay endpoint of the chosen
// connection type and the allocation's identity and key. Built from an allocation record that
// the relay service's client fills in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct RelayServerEndpoint {
    std::string connectionType;  // "udp", "dtls", ...
    std::string host;            // address of the relay server
    uint16_t port = 0;
    bool secure = false;
};

// An allocation as handed out by the relay service (a host's own allocation or a joined one).
struct RelayAllocation {
    std::vector<uint8_t> allocationId;
    std::vector<RelayServerEndpoint> endpoints;
    std::vector<uint8_t> key;                 // secret of the allocation; never logged
    std::vector<uint8_t> connectionData;      // this peer's connection data
    std::vector<uint8_t> hostConnectionData;  // joined allocations: the host's connection data
    bool isJoin = false;
};

struct RelayServerData {
    std::string address;
    uint16_t port = 0;
    std::string connectionType;
    bool isSecure = false;
    bool isHost = true;
    std::vector<uint8_t> allocationId;
    std::vector<uint8_t> key;
    std::vector<uint8_t> connectionData;
    std::vector<uint8_t> hostConnectionData;

    // Takes the endpoint of `connectionType` from the allocation. Empty (with an error logged)
    // when the allocation has no such endpoint or lacks its identity or key.
    static std::optional<RelayServerData> FromAllocation(const RelayAllocation& allocation,
                                                         std::string_view connectionType);
};

}  // namespace net
