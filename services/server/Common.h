#pragma once
// Small pieces the whole program shares: the clock, the log and the metrics.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace services {

// Wall-clock milliseconds, shifted by an offset that tests can move (--test-clock).
class Clock {
public:
    int64_t NowMs() const;
    void Advance(int64_t ms) { offsetMs_ += ms; }

private:
    std::atomic<int64_t> offsetMs_{0};
};

std::string IsoTime(int64_t ms);

// One line per event: "2026-12-25T13:33:55.123Z INFO lobby created id=...".
enum class Level { Debug, Info, Warn, Error };
void SetLogLevel(Level level);
bool ParseLevel(std::string_view text, Level& out);
void Log(Level level, std::string_view message);

// Why the relay refused a keepalive (the label of its refusal counter).
enum class KeepaliveRefusal { Malformed, Role, Unknown, Address, Stale, Proof, Count };

class Metrics {
public:
    void Request(const std::string& route, int status);
    std::atomic<uint64_t> relayDatagrams{0};  // forwarded
    std::atomic<uint64_t> relayBytes{0};      // forwarded
    std::atomic<uint64_t> relayDropped{0};    // from strangers, malformed or unknown
    std::atomic<uint64_t> relayControl{0};    // control datagrams received
    std::atomic<uint64_t> relayLookups{0};    // store lookups for hellos naming allocations not served yet
    std::atomic<uint64_t> relayUnknownHellos{0};     // hellos refused: the store has no such allocation here
    std::atomic<uint64_t> relayRememberedHellos{0};  // hellos refused from memory of an unknown id
    std::atomic<uint64_t> relayLimitedHellos{0};     // hellos refused: over the store lookup rate
    std::atomic<uint64_t> relayKeepalives{0};        // hosts' keepalives taken
    std::atomic<uint64_t> relayRepeatedBinds{0};     // binds sent again, answered with the same bound
    std::array<std::atomic<uint64_t>, static_cast<size_t>(KeepaliveRefusal::Count)> relayKeepalivesRefused{};
    std::atomic<int64_t> relayAllocations{0};        // allocations this relay serves now
    std::atomic<int64_t> relayConnections{0};        // client connections (relay ports) open now
    std::string Render(int64_t lobbies, int64_t allocations) const;

private:
    mutable std::mutex m_;
    std::map<std::string, uint64_t> requests_, errors_;
};

}  // namespace services
