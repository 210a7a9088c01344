#pragma once
// The game's client of the hosted services (sign-in, lobbies, relay allocations).
//
// Every operation is an asynchronous request: it is queued at once and carried out on one worker
// thread; its result is handed back on the thread that calls Poll(), which the game calls once per
// frame. A Task is done, and its continuation runs, only inside Poll(), so game code reads and
// writes its own fields from continuations without locking.
//
// Failures come in two kinds, relay and lobby (sign-in failures have their own kind), each with a
// message, the HTTP status (0 when the service could not be reached) and the service's error code.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/ticket/LobbyTicket.h"  // VerifyLobbyTicket, for a host checking its members

namespace services {

struct ServiceError {
    enum class Kind { Relay, Lobby, SignIn };
    Kind kind = Kind::Lobby;
    int status = 0;       // HTTP status; 0 = no answer (unreachable, timed out, unreadable answer)
    std::string code;     // the service's error code, e.g. "lobby_full", "lobby_not_found"
    std::string message;  // readable text for logs and the player
};

struct Unit {};  // the value of operations that return nothing

template <class T>
class Task {
public:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::optional<ServiceError> error;
        std::function<void(const Task&)> then;
    };
    Task() : s_(std::make_shared<State>()) {}
    explicit Task(std::shared_ptr<State> s) : s_(std::move(s)) {}

    bool done() const { return s_->done; }
    bool ok() const { return s_->done && s_->value.has_value(); }
    bool failed() const { return s_->done && s_->error.has_value(); }
    const T& value() const { return *s_->value; }
    const ServiceError& error() const { return *s_->error; }
    // Runs `fn` on the polling thread once the task is done (at once when it already is).
    const Task& Then(std::function<void(const Task&)> fn) const {
        if (s_->done)
            fn(*this);
        else
            s_->then = std::move(fn);
        return *this;
    }
    const std::shared_ptr<State>& state() const { return s_; }

private:
    std::shared_ptr<State> s_;
};

// ---- relay ----

// A relay allocation. The host's own (isJoin false) or one joined through a join code.
struct Allocation {
    std::string allocationId;                // 32 hex digits
    std::vector<uint8_t> allocationIdBytes;  // the same 16 bytes, as the relay datagrams carry them
    std::string region;
    std::string relayHost;  // the relay's UDP address
    uint16_t relayPort = 0;
    std::vector<uint8_t> key;         // the allocation's key (32 bytes); never logged
    std::vector<uint8_t> hostSecret;  // 32 bytes the host chose; mixed into the end-to-end key
    bool isJoin = false;
};

// ---- lobbies ----

struct DataObject {
    enum class Visibility { Public, Member };
    std::string value;
    Visibility visibility = Visibility::Public;
};

struct LobbyPlayer {
    std::string id;
};

struct Lobby {
    std::string id;
    std::string name;
    std::string hostId;
    int maxPlayers = 0;
    int availableSlots = 0;
    bool isPrivate = false;
    std::string created;      // ISO 8601 UTC, milliseconds
    std::string lastUpdated;  // ISO 8601 UTC, milliseconds
    std::vector<LobbyPlayer> players;
    std::map<std::string, DataObject> data;  // member fields only when the caller is a member
    // The lobby's key, in the answer to the host that created it only (32 bytes; never logged):
    // it checks members' tickets with VerifyLobbyTicket.
    std::vector<uint8_t> hostKey;
    // The caller's own membership ticket, in the answer to a join (never logged): shown to the
    // host to prove the caller is this lobby's member.
    std::string ticket;
};

struct CreateLobbyOptions {
    bool isPrivate = false;
    std::map<std::string, DataObject> data;
};

struct QueryFilter {
    std::string field;  // "availableSlots", "maxPlayers", "name", "created", "lastUpdated"
    std::string op;     // "EQ", "NE", "LT", "LE", "GT", "GE", "CONTAINS" (name only)
    std::string value;  // always text; numbers as decimal, times as ISO 8601
};

struct QueryOrder {
    std::string field;  // "created", "lastUpdated", "name", "availableSlots", "maxPlayers"
    bool asc = false;
};

struct QueryOptions {
    int count = 10;  // 1..100
    int skip = 0;
    bool sampleResults = false;
    std::vector<QueryFilter> filters;
    std::vector<QueryOrder> order;
    std::string continuationToken;  // empty on the first page
};

struct QueryResponse {
    std::vector<Lobby> results;
    std::string continuationToken;  // empty when there is nothing after this page
};

// ---- the client ----

class ServicesClient {
public:
    struct Options {
        std::string url;  // empty: DefaultUrl()
        int timeoutMs = 5000;
        // ShutdownShared() gives requests still queued or in flight (a lobby leave sent as the
        // game closes) this long to finish before it cuts them (ms).
        int shutdownGraceMs = 1000;
    };

    // MOTO_SERVICES_URL, or http://127.0.0.1:7350 when that is not set.
    static std::string DefaultUrl();
    // One client for the whole app, made with default options on first use.
    static ServicesClient& Shared();
    // Shuts the shared client down, if it was made: Shutdown(shutdownGraceMs). A program calls
    // it before it returns from main, while every static the HTTP library uses still exists, so
    // a lobby leave sent as the game closes gets its grace. A process that exits without it is
    // cut at once by an exit hook (no grace: see Shared()).
    static void ShutdownShared();

    ServicesClient();
    explicit ServicesClient(Options options);
    ~ServicesClient();  // Shutdown(0)
    ServicesClient(const ServicesClient&) = delete;
    ServicesClient& operator=(const ServicesClient&) = delete;

    // Stops taking requests (later ones fail at once, as unreachable), gives the queued and the
    // in-flight ones up to `graceMs` to finish, then cuts the request in flight, fails what is
    // still queued and joins the worker thread. Returns within about `graceMs` even when the
    // services do not answer. The failures and the answers that came in are handed out by Poll()
    // as usual. Later calls do nothing.
    void Shutdown(int graceMs);
    // Runs the continuations of every request finished since the last call. Call once per frame.
    void Poll();
    // Polls until `task` is done or `timeoutMs` passes (tools and tests; the game never blocks).
    template <class T>
    bool Wait(const Task<T>& task, int timeoutMs = 10000);

    // Hosted services: checks that the services answer. Completes at once when already done.
    Task<Unit> Initialize();
    bool isInitialized() const { return initialized_; }

    // Sign-in.
    bool IsSignedIn() const { return !token_.empty(); }
    Task<Unit> SignInAnonymously();
    const std::string& PlayerId() const { return playerId_; }

    // Relay. The region is the service's choice when not given.
    Task<Allocation> CreateAllocation(int maxConnections, std::optional<std::string> region = {});
    // The text to publish for joiners: the allocation's join code, a '.', and the host secret of
    // that allocation (so only lobby members learn it). Fails once the allocation is gone.
    Task<std::string> GetJoinCode(const std::string& allocationId);
    // Takes the text GetJoinCode gave the host (or a bare join code).
    Task<Allocation> JoinAllocation(const std::string& joinCode);

    // Lobbies.
    Task<Lobby> CreateLobby(const std::string& name, int maxPlayers, const CreateLobbyOptions& options = {});
    Task<Lobby> JoinLobbyById(const std::string& lobbyId);
    // One lobby as the caller may see it (its players; member fields for members).
    Task<Lobby> GetLobby(const std::string& lobbyId);
    Task<Unit> SendHeartbeatPing(const std::string& lobbyId);
    Task<Unit> DeleteLobby(const std::string& lobbyId);
    Task<Unit> RemovePlayer(const std::string& lobbyId, const std::string& playerId);
    Task<QueryResponse> QueryLobbies(const QueryOptions& options);
    Task<std::vector<std::string>> GetJoinedLobbies();

    const std::string& url() const { return url_; }

private:
    struct Impl;
    struct RawAnswer {
        int status = 0;  // 0: no answer
        std::string body;
        std::string transport;  // why there was no answer
    };
    // Queues one HTTP request for the worker; `done` runs inside Poll() with the answer.
    void Enqueue(std::string method, std::string path, std::string body, bool authorised,
                 std::function<void(const RawAnswer&)> done);
    // Turns a non-2xx (or missing) answer into a failure of `kind`.
    static ServiceError ErrorOf(ServiceError::Kind kind, const RawAnswer& answer);
    template <class T>
    Task<T> Submit(ServiceError::Kind kind, std::string method, std::string path, std::string body,
                   std::function<T(const std::string& answer)> parse,
                   std::function<void(const T&)> onMainThread = {}, bool authorised = true);
    template <class T>
    static void Finish(const std::shared_ptr<typename Task<T>::State>& s);

    std::string url_;
    int shutdownGraceMs_ = 1000;
    bool initialized_ = false;
    std::string token_;
    std::string playerId_;
    std::map<std::string, std::vector<uint8_t>> hostSecrets_;  // allocation id -> host secret
    std::unique_ptr<Impl> impl_;
};

}  // namespace services

#include "services/client/ServicesClient.inl"
