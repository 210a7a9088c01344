#pragma once
// Wraps a transport and makes what it receives arrive as over a bad link: every packet is held
// for a delay with jitter, unreliable packets are lost one by one and in bursts, and since each
// has its own delay they can overtake each other. Reliable packets are never lost, but one whose
// first copies are "lost" arrives only after its resends, and everything behind it on its channel
// waits for it (as a reliable ordered channel must); with `unreliableWaitsForReliable` the
// unreliable packets sent after it on that channel wait as well, as ENet's sequenced unreliable
// packets do. Connection events keep their place among the reliable packets.
//
// Time comes from `clock` (seconds), so a test that steps a simulated clock gets the same
// arrivals on every run for one seed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "net/transport/Transport.h"

namespace net {

struct BadLinkSettings {
    double delay = 0.1;           // s every packet takes at the least, one way
    double jitter = 0.03;         // s added on top, uniform in 0..jitter
    float loss = 0.2f;            // share of unreliable packets lost outside bursts
    float burstStart = 0.0f;      // chance, per packet, that a burst of losses begins
    int burstLength = 0;          // packets lost in a row in a burst (unreliable only)
    float reliableResend = 0.2f;  // chance that one copy of a reliable packet is lost
    double resendTimeout = 0.25;  // s before a lost reliable copy is sent again (doubling)
    bool unreliableWaitsForReliable = true;
};

class BadLinkTransport final : public Transport {
public:
    BadLinkTransport(std::unique_ptr<Transport> inner, BadLinkSettings settings, uint32_t seed,
                     std::function<double()> clock);

    bool StartServer() override { return inner_->StartServer(); }
    bool StartClient() override { return inner_->StartClient(); }
    void Shutdown(uint32_t reason) override {
        held_.clear();
        inner_->Shutdown(reason);
    }
    bool Send(ConnectionId to, uint8_t channel, Delivery delivery,
              std::span<const uint8_t> payload) override {
        return inner_->Send(to, channel, delivery, payload);
    }
    void Disconnect(ConnectionId who, uint32_t reason) override { inner_->Disconnect(who, reason); }
    bool Poll(TransportEvent& out) override;
    void Flush() override { inner_->Flush(); }
    ConnectionStats Stats(ConnectionId who) const override { return inner_->Stats(who); }
    ConnectionId serverConnection() const override { return inner_->serverConnection(); }

    // Settings may change while it runs (a link that gets worse).
    BadLinkSettings settings;

    uint64_t lost() const { return lost_; }
    uint64_t reordered() const { return reordered_; }
    uint64_t delivered() const { return delivered_; }

private:
    struct Held {
        double due = 0;
        uint64_t order = 0;  // arrival order, to keep equal times stable
        TransportEvent event;
    };
    double Delay();
    void Take();

    std::unique_ptr<Transport> inner_;
    std::mt19937 rng_;
    std::function<double()> clock_;
    std::vector<Held> held_;
    std::map<std::pair<ConnectionId, uint8_t>, double> reliableDue_;  // latest reliable due per channel
    std::map<ConnectionId, double> eventDue_;                         // latest connection event or reliable
    std::map<std::pair<ConnectionId, uint8_t>, uint64_t> lastOrder_;  // newest unreliable handed over
    int burstLeft_ = 0;
    uint64_t order_ = 0;
    uint64_t lost_ = 0, reordered_ = 0, delivered_ = 0;
};

}  // namespace net
