#pragma once
// Hooks that let a relay sit under the ENet transport without changing ENet.
//
// A relay that opens one relay-side port per client connection needs two things from the
// transport: a bind step before it is usable (control datagrams sent from the socket ENet owns,
// answers read through ENet's intercept callback), and per-packet payload protection (sealed
// before it is handed to ENet, opened after ENet delivers it). Game datagrams are not changed.
#include <cstdint>

#ifdef MOTO_NET_ENET
#include <enet/enet.h>
#else
// Builds without ENet (the browser's) never bind to a relay; the interface still compiles.
typedef struct _ENetHost ENetHost;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetAddress {
    uint32_t host;
    uint16_t port;
} ENetAddress;
#endif

#include <span>
#include <vector>

#include "net/transport/Transport.h"

namespace net {

class RelayBinding {
public:
    enum class State { Pending, Ready, Failed };
    virtual ~RelayBinding() = default;
    // The socket exists; start binding (send the first control datagram from `host->socket`).
    virtual void Begin(ENetHost* host, bool asServer) = 0;
    // Sees every received datagram before ENet does (the datagram is host->receivedData, of
    // host->receivedDataLength bytes, from host->receivedAddress). Returns 1 when the datagram
    // was a relay control datagram and is consumed, 0 to hand it to ENet.
    virtual int Intercept(ENetHost* host, ENetEvent* event) = 0;
    // Called every frame, before and after it is Ready (a bound binding may send its keepalives
    // from here); until it is Ready the transport waits. Failed after Ready means the relay
    // released the allocation, and every connection ends.
    virtual State Poll(ENetHost* host) = 0;
    // Client: where ENet connects once bound (the relay's address and this connection's port).
    virtual ENetAddress connectAddress() const = 0;
    // Why binding failed, for the log (never includes key material).
    virtual const char* failure() const { return "relay binding failed"; }
};

class PayloadCodec {
public:
    virtual ~PayloadCodec() = default;
    virtual void ConnectionOpened(ConnectionId) {}
    virtual void ConnectionClosed(ConnectionId) {}
    // Protects one outgoing packet payload. False drops the packet.
    virtual bool Seal(ConnectionId to, uint8_t channel, Delivery delivery, std::span<const uint8_t> plain,
                      std::vector<uint8_t>& sealed) = 0;
    // Checks and unwraps one incoming payload. False drops it; on a reliable delivery the
    // transport then ends the connection, because that packet can never arrive again.
    virtual bool Open(ConnectionId from, uint8_t channel, Delivery delivery, std::span<const uint8_t> sealed,
                      std::vector<uint8_t>& plain) = 0;
};

}  // namespace net
