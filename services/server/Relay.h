#pragma once
// The UDP relay: one control port, and one relay port per client connection, so the host's
// stock ENet sees every client as its own address. Peers bind by answering a challenge with an
// HMAC of the allocation's authentication key; the relay forwards datagrams unchanged.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "services/server/Common.h"
#include "services/server/Store.h"

namespace services {

struct RelayConfig {
    std::string bindHost = "127.0.0.1";        // where the relay's sockets listen
    std::string advertisedHost = "127.0.0.1";  // what allocations name (ownership check)
    uint16_t port = 7351;                      // the control port (0: any free one)
    int64_t idleMs = 10000;                    // released after this long without traffic
    int64_t aloneMs = 60000;                   // released after the host stayed alone and silent this long
    int64_t nonceMs = 5000;                    // a challenge is valid this long
    int64_t storeTtlMs = 5000;                 // the store's record lives this long past the last refresh
    // A hello for an allocation this relay does not serve yet costs a store lookup (a Redis round
    // trip on the relay thread). Ids the store did not have are remembered for a while, and
    // lookups are rate limited per source address and in all; hellos over the limit are refused.
    int64_t unknownMemoryMs = 2000;       // an id the store did not have is refused from memory this long
    size_t unknownMemorySize = 4096;      // ids remembered at most (the oldest are forgotten first)
    double lookupsPerSource = 20;         // store lookups a second for one source address (0: no limit)
    double lookupsPerSourceBurst = 40;    // lookups one source may make at once
    double lookupsPerSecond = 2000;       // store lookups a second from all sources (0: no limit)
    size_t lookupSourcesTracked = 65536;  // source addresses with their own budget at most
};

class Relay {
public:
    Relay(RelayConfig config, Store& store, Clock& clock, Metrics& metrics);
    ~Relay();
    bool Start(std::string& error);
    // Tells every bound peer that its allocation is gone, then closes every socket.
    void Stop();
    uint16_t port() const { return port_; }

private:
    struct State;
    void Run();

    RelayConfig config_;
    Store& store_;
    Clock& clock_;
    Metrics& metrics_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    State* s_ = nullptr;
};

}  // namespace services
