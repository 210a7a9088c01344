#pragma once
// The session protocol over two transport channels.
//
// Channel 0 (control, reliable and ordered) carries framed messages: a kind byte, the body
// length as a variable-length integer, then the body. A receiver can step over a message it
// cannot apply (an object that was just despawned) without losing the ones after it.
//
// Channel 1 (motion) carries transform samples back to back, without framing (each sample's
// flags say which fields follow), unreliable and sequenced: a packet older than one already
// delivered is dropped. Nothing on it is reliable, because one reliable packet lost would hold
// back every later sample of every object on the channel until it was resent; rest and teleport
// samples are repeated instead (see NetworkTransform).
#include <cstdint>

#include "net/transport/Transport.h"

namespace net {

// Identifies a client for the whole session; the host's own client is 0.
using ClientId = uint64_t;
constexpr ClientId kServerClientId = 0;

// Carried in the transport's connect request; the server refuses other versions.
constexpr uint32_t kProtocolVersion = 2;

enum class Channel : uint8_t { Control = 0, Motion = 1 };
constexpr int kChannelCount = 2;

enum class MessageKind : uint8_t {
    Welcome = 1,        // server -> client: the client's id and the tick rate
    Spawn = 2,          // server -> client: build an object from a template, with its state
    Despawn = 3,        // server -> client: remove an object
    VariableDelta = 4,  // owner -> server -> others: changed replicated variables of one object
    ServerCall = 5,     // owner -> server: a server-bound call
    Hello = 6,          // client -> server, first: version and connection data
};
const char* MessageKindName(uint8_t kind);

// Text of a DisconnectReason (net/transport/Transport.h), for the log.
const char* DisconnectReasonText(uint32_t reason);

// Upper bound of a received packet's size (bytes); bigger ones are refused by the transport.
constexpr uint32_t kMaxPacketBytes = 1u << 20;
// Unreliable packets are kept below this size (bytes) so that they need no fragmentation.
constexpr uint32_t kMaxUnreliablePacketBytes = 1100;

}  // namespace net
