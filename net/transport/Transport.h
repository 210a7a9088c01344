#pragma once
// The interface between the session and whatever carries its packets (direct ENet, ENet through
// a relay, an in-memory pair for tests). Everything runs on the main thread: the session polls
// for events once per frame and flushes once per network tick.
#include <cstdint>
#include <span>
#include <vector>

namespace net {

// A transport-level connection. On a client, the one connection is to the server.
using ConnectionId = uint32_t;
constexpr ConnectionId kNoConnection = 0;

enum class Delivery : uint8_t { Reliable, Unreliable };

// Reasons sent with a disconnect: the transport's own and the session's, which it carries as-is.
enum class DisconnectReason : uint32_t {
    None = 0,
    Shutdown = 1,         // the other side shut down
    VersionMismatch = 2,  // the connect request carried another version
    Malformed = 3,        // too many malformed messages
    ServerFull = 4,
    Unauthenticated = 5,  // no valid hello in time
    Refused = 6,          // the server's approval refused the client
};

struct TransportEvent {
    enum class Kind {
        Connected,     // a connection is ready (server: a client arrived; client: connected)
        Disconnected,  // a connection ended or could not be made; `reason` says why
        Data,          // a packet arrived
        Failed,        // the transport can no longer work (bind refused, socket lost)
    };
    Kind kind = Kind::Data;
    ConnectionId connection = kNoConnection;
    uint8_t channel = 0;
    Delivery delivery = Delivery::Reliable;
    uint32_t reason = 0;  // DisconnectReason, when the other side gave one
    std::vector<uint8_t> payload;

    static TransportEvent Of(Kind kind, ConnectionId connection = kNoConnection, uint32_t reason = 0) {
        TransportEvent e;
        e.kind = kind;
        e.connection = connection;
        e.reason = reason;
        return e;
    }
};

// Datagram-level totals of a socket transport, its own headers, acknowledgements and keep-alives
// included.
struct WireTotals {
    uint64_t bytesSent = 0;
    uint64_t datagramsSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t datagramsReceived = 0;
};

// Bytes and packets of one connection, counting packet payloads as the session hands them over
// (transport headers, acknowledgements and keep-alives excluded).

struct ConnectionStats {
    uint64_t bytesSent = 0;
    uint64_t packetsSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t packetsReceived = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // Starts listening (server) or connecting (client). False when it cannot start at all; a
    // connection that fails later arrives as a Disconnected or Failed event.
    virtual bool StartServer() = 0;
    virtual bool StartClient() = 0;
    // Ends every connection (telling the other sides when possible) and releases the socket.
    virtual void Shutdown(uint32_t reason) = 0;

    virtual bool Send(ConnectionId to, uint8_t channel, Delivery delivery,
                      std::span<const uint8_t> payload) = 0;
    virtual void Disconnect(ConnectionId who, uint32_t reason) = 0;
    // Takes the next event, if any, without blocking.
    virtual bool Poll(TransportEvent& out) = 0;
    // Pushes queued packets onto the wire.
    virtual void Flush() = 0;

    virtual ConnectionStats Stats(ConnectionId who) const = 0;
    // The client's connection to the server (kNoConnection on a server or before connecting).
    virtual ConnectionId serverConnection() const = 0;
};

}  // namespace net
