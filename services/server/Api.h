#pragma once
// The HTTP/JSON API as a plain function from request to answer, so the server, the tests and the
// fuzzer drive the same code. The HTTP server only moves bytes.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/server/Common.h"
#include "services/server/Store.h"

namespace services {

struct ApiConfig {
    std::array<uint8_t, 32> secret{};  // signs session tokens; never logged
    std::string region = "local";
    std::string relayHost = "127.0.0.1";  // what allocations tell peers
    uint16_t relayPort = 7351;
    int64_t tokenLifetimeMs = 3600 * 1000;
    int64_t allocationIdleMs = 10000;  // an allocation nobody binds to is released after this
    int64_t inactiveMs = 30000;        // lobbies without a heartbeat or change drop out of queries
    int64_t deleteAfterMs = 3600 * 1000;
    // Requests per minute; 0 = no limit.
    int signInPerMinute = 30;     // per address
    int requestsPerMinute = 600;  // per player
    int joinCodePerMinute = 20;   // join-code attempts per player
    bool testClock = false;       // POST /v1/test/clock moves the clock
};

struct ApiRequest {
    std::string method;
    std::string path;
    std::string body;
    std::string authorization;  // the Authorization header
    std::string remoteAddress;
};

struct ApiResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int retryAfterSeconds = 0;  // sent as Retry-After when > 0
    std::string route;          // for the metrics
};

constexpr size_t kMaxBodyBytes = 16 * 1024;

class Api {
public:
    Api(Store& store, ApiConfig config, Clock& clock, Metrics& metrics);
    ApiResponse Handle(const ApiRequest& request);
    // Deletes lobbies idle past the deletion age; called periodically.
    void Sweep();
    const ApiConfig& config() const { return config_; }

private:
    struct Caller;
    ApiResponse Route(const ApiRequest& r);

    // Answers to identical queries, reused while no lobby changed (and for a moment at most, since
    // the inactivity cut-off moves with time). Only answers that show no member fields are kept.
    struct CachedQuery {
        uint64_t generation = 0;
        int64_t madeMs = 0;
        std::string body;
        std::vector<std::string> members;  // everyone in the listed lobbies
    };
    std::mutex cacheMutex_;
    std::unordered_map<std::string, CachedQuery> queryCache_;

    Store& store_;
    ApiConfig config_;
    Clock& clock_;
    Metrics& metrics_;
};

// Session tokens: "<playerId>.<expiresMs>.<mac>", the MAC an HMAC-SHA256 under the secret.
std::string MakeToken(const std::array<uint8_t, 32>& secret, const std::string& playerId, int64_t expiresMs);
bool CheckToken(const std::array<uint8_t, 32>& secret, const std::string& token, int64_t nowMs,
                std::string& playerId);

}  // namespace services
