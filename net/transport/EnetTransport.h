#pragma once
// The direct ENet transport: one ENet host, two channels, serviced without blocking from the
// frame loop. With a RelayBinding and a PayloadCodec it also carries the relay path.
#include <enet/enet.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "net/transport/RelayHooks.h"
#include "net/transport/Transport.h"

namespace net {

struct EnetSettings {
    std::string address = "127.0.0.1";  // client: the server's address; server: bound when no listen address
    uint16_t port = 7777;          // client: the server's port; server: the port bound (0 = any free one)
    std::string listenAddress;     // server: the address to bind ("0.0.0.0" for all interfaces)
    uint32_t maxConnections = 16;  // server: clients at once
    // server, direct connections only: clients at once from one address (a relay's clients all
    // come from the relay's address and are not counted)
    uint32_t maxConnectionsPerAddress = 4;
    uint32_t disconnectTimeoutMs = 10000;  // a silent connection is dropped after this long (ms)
    uint32_t connectTimeoutMs = 5000;      // a connect attempt gives up after this long (ms)
    uint32_t pingIntervalMs = 500;         // keep-alive interval when nothing else is sent (ms)
    uint32_t version = 0;                  // carried in the connect request; a server refuses other versions
    uint8_t channelCount = 2;              // channels of every connection; Send refuses higher ones
    uint32_t maxPacketBytes = 1u << 20;    // bigger received packets are refused (bytes)
    // Shutdown waits up to eight round trips (a few resends on a lossy link), and never longer
    // than this, for the other sides to take the last packets and the goodbye (ms); 0 sends them
    // once and does not wait.
    uint32_t shutdownLingerMs = 2000;
};

class EnetTransport final : public Transport {
public:
    explicit EnetTransport(EnetSettings settings, std::unique_ptr<RelayBinding> binding = nullptr,
                           std::unique_ptr<PayloadCodec> codec = nullptr);
    ~EnetTransport() override;

    bool StartServer() override;
    bool StartClient() override;
    void Shutdown(uint32_t reason) override;
    bool Send(ConnectionId to, uint8_t channel, Delivery delivery, std::span<const uint8_t> payload) override;
    void Disconnect(ConnectionId who, uint32_t reason) override;
    bool Poll(TransportEvent& out) override;
    void Flush() override;
    ConnectionStats Stats(ConnectionId who) const override;
    ConnectionId serverConnection() const override { return serverConnection_; }

    // The port the server's socket is bound to (useful with port 0).
    uint16_t boundPort() const;
    WireTotals wireTotals() const;
    const EnetSettings& settings() const { return settings_; }

    // Called by ENet's intercept hook for this transport's host.
    int Intercept(ENetEvent* event);

private:
    bool CreateHost(bool server);
    void Connect();
    void Pump();
    // Services the host for up to `ms` until every connection has taken its disconnect.
    void Linger(uint32_t ms);
    void CapRetransmitWaits();
    static constexpr uint32_t kMinRetransmitWaitMs = 200;   // ms, the shortest wait before a resend cap
    static constexpr uint32_t kMaxRetransmitWaitMs = 1000;  // ms, the longest wait between resends
    void CollectTotals() const;
    void ConfigurePeer(ENetPeer* peer, bool connecting) const;
    void Closed(ConnectionId id);

    EnetSettings settings_;
    std::unique_ptr<RelayBinding> binding_;
    std::unique_ptr<PayloadCodec> codec_;
    ENetHost* host_ = nullptr;
    bool server_ = false;
    bool binding_pending_ = false;
    bool relayLost_ = false;  // the relay ended the allocation
    ConnectionId nextConnection_ = 1;
    ConnectionId serverConnection_ = kNoConnection;
    std::unordered_map<ConnectionId, ENetPeer*> peers_;
    std::unordered_map<ConnectionId, ConnectionStats> stats_;
    std::deque<TransportEvent> events_;
    mutable WireTotals totals_;
    std::vector<uint8_t> scratch_;
};

}  // namespace net
