/*
 * Forwards calls to the wrapped transport, except that a seeded random draw decides which
 * unreliable sends are swallowed and counted.
 */
#pragma once
// Wraps a transport and drops a share of its outgoing unreliable packets, to see how the session
// behaves on a lossy network. Reliable packets pass untouched.
#include <memory>
#include <random>

#include "net/transport/Transport.h"

namespace net {

class LossyTransport final : public Transport {
public:
    // Takes ownership of the inner transport, which must not be null because calls are forwarded
    // unchecked.
    LossyTransport(std::unique_ptr<Transport> inner, float dropFraction, uint32_t seed)
        : inner_(std::move(inner)), drop_(dropFraction), rng_(seed) {}

    bool StartServer() override { return inner_->StartServer(); }
    bool StartClient() override { return inner_->StartClient(); }
    void Shutdown(uint32_t reason) override { inner_->Shutdown(reason); }
    bool Send(ConnectionId to, uint8_t channel, Delivery delivery,
              std::span<const uint8_t> payload) override {
        // With a fraction of 0.25, a draw of 0.1 drops the packet and 0.6 sends it. Reliable sends
        // draw nothing, so they do not shift the seed's drop pattern.
        if (delivery == Delivery::Unreliable && std::uniform_real_distribution<float>(0, 1)(rng_) < drop_) {
            ++dropped_;
            // Reports success, as a real network loss would look to the sender. The inner
            // transport never sees the packet, so its stats omit it.
            return true;
        }
        return inner_->Send(to, channel, delivery, payload);
    }
    void Disconnect(ConnectionId who, uint32_t reason) override { inner_->Disconnect(who, reason); }
    bool Poll(TransportEvent& out) override { return inner_->Poll(out); }
    void Flush() override { inner_->Flush(); }
    ConnectionStats Stats(ConnectionId who) const override { return inner_->Stats(who); }
    ConnectionId serverConnection() const override { return inner_->serverConnection(); }

    Transport& inner() const { return *inner_; }
    uint64_t dropped() const { return dropped_; }

private:
    std::unique_ptr<Transport> inner_;
    float drop_;
    std::mt19937 rng_;
    uint64_t dropped_ = 0;
};

}  // namespace net
