/*
 * Maps message kinds and disconnect reasons to fixed text through two independent switches that
 * keep no state.
 */
#include "net/protocol/Protocol.h"

namespace net {

// Takes the raw byte because NextFramed hands out the kind unchecked: 4 gives "variable delta",
// while 0 or 7 matches no case and falls through to "unknown".
const char* MessageKindName(uint8_t kind) {
    switch (static_cast<MessageKind>(kind)) {
        case MessageKind::Welcome:
            return "welcome";
        case MessageKind::Spawn:
            return "spawn";
        case MessageKind::Despawn:
            return "despawn";
        case MessageKind::VariableDelta:
            return "variable delta";
        case MessageKind::ServerCall:
            return "server call";
        case MessageKind::Hello:
            return "hello";
    }
    return "unknown";
}

// Returns string literals, so the caller must not free them.
const char* DisconnectReasonText(uint32_t reason) {
    switch (static_cast<DisconnectReason>(reason)) {
        case DisconnectReason::None:
            return "connection lost";
        case DisconnectReason::Shutdown:
            return "the other side shut down";
        case DisconnectReason::VersionMismatch:
            return "protocol versions differ";
        case DisconnectReason::Malformed:
            return "too many malformed messages";
        case DisconnectReason::ServerFull:
            return "the server is full";
        case DisconnectReason::Unauthenticated:
            return "no valid hello in time";
        case DisconnectReason::Refused:
            return "the server refused the connection";
    }
    // Kept outside the switch: without a default label, compilers can warn when a new enumerator
    // has no text.
    return "unknown reason";
}

}  // namespace net
