#pragma once
// The network tick: a fixed-rate clock driven by real (unscaled) time. Replicated changes go out
// once per tick, after the Tick event.
#include <cstdint>

#include "engine/core/Event.h"

namespace net {

class NetworkTickSystem {
public:
    uint32_t TickRate() const { return tickRate_; }
    uint64_t tick() const { return tick_; }
    // Seconds of network time since the session started (tick / rate).
    double LocalTime() const { return static_cast<double>(tick_) / tickRate_; }

    // Raised on every tick, before the tick's changes are sent.
    engine::Event<> Tick;

    // Advances by `dt` seconds of real time; returns the number of ticks that passed (at most
    // a few: a long stall does not replay every missed tick).
    int Advance(double dt) {
        accumulator_ += dt;
        double step = 1.0 / tickRate_;
        int n = 0;
        while (accumulator_ + 1e-9 >= step && n < kMaxTicksPerFrame) {
            accumulator_ -= step;
            ++tick_;
            ++n;
            Tick.Invoke();
        }
        if (accumulator_ > step) accumulator_ = 0;
        return n;
    }
    void SetRate(uint32_t rate) { tickRate_ = rate > 0 ? rate : 30; }
    void Reset(uint32_t rate) {
        tickRate_ = rate > 0 ? rate : 30;
        tick_ = 0;
        accumulator_ = 0;
    }

private:
    static constexpr int kMaxTicksPerFrame = 4;
    uint32_t tickRate_ = 30;
    uint64_t tick_ = 0;
    double accumulator_ = 0;
};

}  // namespace net
