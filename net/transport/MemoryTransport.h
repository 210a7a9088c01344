#pragma once
// An in-process transport: one server endpoint and any number of client endpoints that share a
// MemoryNetwork. Packets are delivered, in order, at the receiver's next poll. For tests and the
// fuzzer, where sockets would only add noise.
#include <deque>
#include <map>
#include <memory>

#include "net/transport/Transport.h"

namespace net {

class MemoryNetwork {
public:
    struct Endpoint;
    std::shared_ptr<Endpoint> server;
    std::map<ConnectionId, std::weak_ptr<Endpoint>> clients;  // by the server-side connection id
    ConnectionId nextConnection = 1;
};

class MemoryTransport final : public Transport {
public:
    explicit MemoryTransport(std::shared_ptr<MemoryNetwork> network);
    ~MemoryTransport() override;

    bool StartServer() override;
    bool StartClient() override;
    void Shutdown(uint32_t reason) override;
    bool Send(ConnectionId to, uint8_t channel, Delivery delivery, std::span<const uint8_t> payload) override;
    void Disconnect(ConnectionId who, uint32_t reason) override;
    bool Poll(TransportEvent& out) override;
    void Flush() override {}
    ConnectionStats Stats(ConnectionId who) const override;
    ConnectionId serverConnection() const override;

    // Delivers `payload` to this endpoint as if it came from `from` (the fuzzer's hostile peer).
    void Inject(ConnectionId from, uint8_t channel, Delivery delivery, std::span<const uint8_t> payload);

private:
    std::shared_ptr<MemoryNetwork> network_;
    std::shared_ptr<MemoryNetwork::Endpoint> self_;
};

}  // namespace net
