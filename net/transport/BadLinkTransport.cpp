/*
 * Each poll drains the wrapped transport, gives every event a due time or drops it, and parks the
 * survivors in one unsorted list; then the earliest entry already due is handed out. The due-time
 * maps carry ordering from one event to the next. All chances and jitter draw from one seeded
 * generator, so adding or reordering draws changes what a seed produces.
 */
#include "net/transport/BadLinkTransport.h"

#include <algorithm>

namespace net {

BadLinkTransport::BadLinkTransport(std::unique_ptr<Transport> inner, BadLinkSettings s, uint32_t seed,
                                   std::function<double()> clock)
    : settings(s), inner_(std::move(inner)), rng_(seed), clock_(std::move(clock)) {}

double BadLinkTransport::Delay() {
    return settings.delay + std::uniform_real_distribution<double>(0, std::max(0.0, settings.jitter))(rng_);
}

// Delay counts from the poll that drains a packet, since the clock is read once here.
void BadLinkTransport::Take() {
    const double now = clock_();
    auto chance = [&](float p) { return std::uniform_real_distribution<float>(0, 1)(rng_) < p; };
    TransportEvent ev;
    while (inner_->Poll(ev)) {
        Held h{now, order_++, std::move(ev)};
        const ConnectionId c = h.event.connection;
        if (h.event.kind != TransportEvent::Kind::Data) {
            // Connection events keep their place behind every reliable packet before them.
            h.due = std::max(now + settings.delay, eventDue_[c]);
            eventDue_[c] = h.due;
        } else if (h.event.delivery == Delivery::Reliable) {
            double due = now + Delay();
            double timeout = settings.resendTimeout;
            // Two lost copies at a 0.25 s timeout add 0.25 + 0.5 = 0.75 s; the cap of 16 ends the
            // loop even at a chance of 1.
            for (int copies = 0; copies < 16 && chance(settings.reliableResend); ++copies) {
                due += timeout;
                timeout *= 2;
            }
            double& channel = reliableDue_[{c, h.event.channel}];
            h.due = std::max({due, channel, eventDue_[c]});
            channel = h.due;
            eventDue_[c] = std::max(eventDue_[c], h.due);
        } else {
            bool lost = false;
            if (burstLeft_ > 0) {
                --burstLeft_;
                lost = true;
            } else if (settings.burstLength > 0 && chance(settings.burstStart)) {
                // This packet is the first of the burst, so a length of 3 leaves 2 to lose.
                burstLeft_ = settings.burstLength - 1;
                lost = true;
            } else {
                lost = chance(settings.loss);
            }
            if (lost) {
                ++lost_;
                continue;
            }
            h.due = now + Delay();
            // With no reliable packet yet the map yields 0, which leaves the due time unchanged.
            if (settings.unreliableWaitsForReliable)
                h.due = std::max(h.due, reliableDue_[{c, h.event.channel}]);
        }
        held_.push_back(std::move(h));
    }
}

bool BadLinkTransport::Poll(TransportEvent& out) {
    Take();
    const double now = clock_();
    auto next = held_.end();
    for (auto it = held_.begin(); it != held_.end(); ++it)
        if (it->due <= now &&
            (next == held_.end() || std::tie(it->due, it->order) < std::tie(next->due, next->order)))
            next = it;
    // False can also mean that packets are held but not yet due.
    if (next == held_.end()) return false;
    out = std::move(next->event);
    if (out.kind == TransportEvent::Kind::Data && out.delivery == Delivery::Unreliable) {
        uint64_t& newest = lastOrder_[{out.connection, out.channel}];
        if (next->order < newest) ++reordered_;
        newest = std::max(newest, next->order);
    }
    held_.erase(next);
    ++delivered_;
    return true;
}

}  // namespace net
