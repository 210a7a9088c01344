// Fuzzes the HTTP handlers and the HTTP request parser (first byte FF): otherwise the first byte picks a
// route, the rest is the request body (and, for routes with ids, the path tail). Every answer must be a JSON
// error or a success, never a crash.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "services/server/Api.h"
#include "services/server/HttpServer.h"

using namespace services;

namespace {

struct World {
    Clock clock;
    Metrics metrics;
    std::unique_ptr<Store> store = MakeMemoryStore([this] { return clock.NowMs(); });
    Api api{*store,
            [] {
                ApiConfig c;
                c.secret.fill(3);
                c.signInPerMinute = c.requestsPerMinute = c.joinCodePerMinute = 0;
                return c;
            }(),
            clock, metrics};
    std::string token;
    std::string lobby;
    World() {
        token =
            "Bearer " + MakeToken(api.config().secret, "0123456789abcdef01234567", clock.NowMs() + 3600000);
        ApiResponse r =
            api.Handle({"POST", "/v1/lobbies", R"({"name":"seed","maxPlayers":3})", token, "127.0.0.1"});
        lobby = nlohmann::json::parse(r.body).value("id", "");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World w;
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 0xFF) {
        // Raw bytes for the HTTP request parser: a parse never claims more than it was given.
        HttpParse p = ParseHttpRequest(rest, kMaxBodyBytes);
        if (p.status == HttpParse::Status::Done && (p.consumed == 0 || p.consumed > rest.size()))
            std::abort();
        if (p.status == HttpParse::Status::Done && p.request.body.size() > kMaxBodyBytes) std::abort();
        return 0;
    }
    static const char* routes[][2] = {
        {"POST", "/v1/lobbies"},
        {"POST", "/v1/lobbies/query"},
        {"POST", "/v1/relay/allocations"},
        {"POST", "/v1/relay/join"},
        {"POST", "/v1/auth/anonymous"},
        {"POST", "/v1/lobbies/{lobby}/join"},
        {"POST", "/v1/lobbies/{lobby}/heartbeat"},
        {"DELETE", "/v1/lobbies/{tail}"},
        {"DELETE", "/v1/lobbies/{lobby}/players/{tail}"},
        {"GET", "/v1/{tail}"},
    };
    const auto& r = routes[data[0] % (sizeof routes / sizeof routes[0])];
    std::string path = r[1];
    auto put = [&](const std::string& key, const std::string& value) {
        auto at = path.find(key);
        if (at != std::string::npos) path.replace(at, key.size(), value);
    };
    put("{lobby}", w.lobby);
    put("{tail}", rest.substr(0, 64));
    // Odd first bytes send no token at all.
    ApiRequest req{r[0], path, rest, (data[0] & 0x80) ? std::string() : w.token, "127.0.0.1"};
    ApiResponse a = w.api.Handle(req);
    if (a.status < 200 || a.status > 599) std::abort();
    // A lobby's key goes to its host in the answer that creates the lobby, and nowhere else.
    if (a.body.find("\"hostKey\"") != std::string::npos && !(a.status == 201 && path == "/v1/lobbies"))
        std::abort();
    if (a.status >= 400) {
        auto j = nlohmann::json::parse(a.body, nullptr, false);
        if (!j.is_object() || !j["error"].is_object() || !j["error"]["code"].is_string()) std::abort();
    }
    return 0;
}
