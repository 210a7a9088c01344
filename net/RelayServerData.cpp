/*
 * Turns a relay allocation into a self-contained record, copying only after an endpoint is found
 * and the required fields are present.
 */
#include "net/RelayServerData.h"

#include "engine/core/Log.h"

namespace net {

std::optional<RelayServerData> RelayServerData::FromAllocation(const RelayAllocation& a,
                                                               std::string_view type) {
    const RelayServerEndpoint* chosen = nullptr;
    // The loop does not stop at a match, so of two "udp" endpoints the later one is used.
    for (const auto& e : a.endpoints)
        if (e.connectionType == type) chosen = &e;
    if (!chosen) {
        engine::Debug::LogError(engine::Str("Relay allocation has no '", type, "' endpoint"));
        return std::nullopt;
    }
    // Host connection data is required only for a joined allocation; a host's own may leave it
    // empty.
    if (chosen->host.empty() || chosen->port == 0 || a.allocationId.empty() || a.key.empty() ||
        (a.isJoin && a.hostConnectionData.empty())) {
        engine::Debug::LogError(
            "Relay allocation is incomplete (address, port, id, key or host connection data missing)");
        return std::nullopt;
    }
    RelayServerData d;
    d.address = chosen->host;
    d.port = chosen->port;
    d.connectionType = std::string(type);
    // Type "dtls" or "wss" counts as secure even when the endpoint's flag is false.
    d.isSecure = chosen->secure || type == "dtls" || type == "wss";
    d.isHost = !a.isJoin;
    d.allocationId = a.allocationId;
    d.key = a.key;
    d.connectionData = a.connectionData;
    d.hostConnectionData = a.hostConnectionData;
    return d;
}

}  // namespace net
