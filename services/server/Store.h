#pragma once
// Where the services keep lobbies, relay allocations and rate-limit counters. Every operation
// that checks and changes a record is atomic, so several instances can share one store.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct LobbyField {
    std::string value;
    bool memberOnly = false;
};

struct LobbyRecord {
    std::string id;
    std::string name;
    std::string hostId;
    int maxPlayers = 0;
    bool isPrivate = false;
    int64_t createdMs = 0;
    int64_t lastUpdatedMs = 0;
    std::vector<std::string> players;  // host first
    std::map<std::string, LobbyField> data;
    // The lobby's key (32 random bytes, unpadded URL-safe base64) that signs its members'
    // tickets: shown to its host only, never logged; empty in records stored before keys.
    std::string key;
};

struct AllocationRecord {
    std::string id;       // 32 hex digits
    std::string key;      // the allocation key, hex (handed to the host and to joiners)
    std::string authKey;  // the relay's authentication key, hex (the only key the relay reads)
    std::string ownerId;  // the player who made it
    std::string region;
    std::string relayHost;
    uint16_t relayPort = 0;
    int maxConnections = 0;
    int64_t createdMs = 0;
};

enum class StoreResult { Ok, NotFound, Full, Forbidden, NotMember };

// A place in the walk over lobbies: just after the lobby made at `createdMs` with this id.
struct LobbyCursor {
    int64_t createdMs = 0;
    std::string id;
};

class Store {
public:
    virtual ~Store() = default;
    // False when the store cannot be reached (the request then answers 503).
    virtual bool Healthy() = 0;

    virtual bool CreateLobby(const LobbyRecord& lobby) = 0;
    virtual std::optional<LobbyRecord> GetLobby(const std::string& id) = 0;
    // Adds `player` unless the lobby is full (a member joining again is Ok); `out` is the lobby after.
    virtual StoreResult JoinLobby(const std::string& id, const std::string& player, int64_t nowMs,
                                  LobbyRecord& out) = 0;
    virtual StoreResult Heartbeat(const std::string& id, const std::string& actor, int64_t nowMs) = 0;
    virtual StoreResult DeleteLobby(const std::string& id, const std::string& actor) = 0;
    // `actor` removes `player` (itself, or anyone when actor is the host). The host leaving deletes it.
    virtual StoreResult RemovePlayer(const std::string& id, const std::string& actor,
                                     const std::string& player, int64_t nowMs) = 0;
    // Walks the lobbies newest first (creation time descending, then id ascending), from just
    // after `after` when given, while `visit` returns true; queries filter and page these. The
    // record lives only during the call, which must not call back into the store.
    virtual void VisitLobbies(const LobbyCursor* after,
                              const std::function<bool(const LobbyRecord&)>& visit) = 0;
    virtual std::vector<std::string> LobbiesOf(const std::string& player) = 0;
    // Deletes lobbies not updated since `beforeMs`; returns how many.
    virtual int DeleteStaleLobbies(int64_t beforeMs, int64_t nowMs) = 0;
    virtual int64_t LobbyCount() = 0;
    // Changes whenever any lobby changes (made, joined, left, heartbeat, deleted).
    virtual uint64_t LobbyGeneration() = 0;

    // Allocations live for `ttlMs` unless touched again.
    virtual bool PutAllocation(const AllocationRecord& a, int64_t nowMs, int64_t ttlMs) = 0;
    virtual std::optional<AllocationRecord> GetAllocation(const std::string& id) = 0;
    virtual bool TouchAllocation(const std::string& id, int64_t nowMs, int64_t ttlMs) = 0;
    virtual void DeleteAllocation(const std::string& id) = 0;
    // The allocation's join code: `candidate` becomes it unless it already has one (returned
    // then) or the candidate is taken by another allocation (empty: try another candidate).
    virtual std::string ClaimJoinCode(const std::string& allocationId, const std::string& candidate) = 0;
    virtual std::optional<std::string> AllocationOfJoinCode(const std::string& code) = 0;
    virtual int64_t AllocationCount(int64_t nowMs) = 0;

    // Counts one hit in the fixed window [windowStart, windowStart + windowMs) of `key`.
    virtual int64_t Hit(const std::string& key, int64_t windowStart, int64_t windowMs) = 0;
};

std::unique_ptr<Store> MakeMemoryStore(std::function<int64_t()> nowMs);
// `url` is redis://HOST:PORT[/DB]. Null (with the reason in `error`) when it cannot connect.
std::unique_ptr<Store> MakeRedisStore(const std::string& url, std::string& error);

}  // namespace services
