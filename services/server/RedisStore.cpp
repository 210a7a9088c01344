// The Redis store: several moto-services instances share lobbies, allocations and rate counters.
// Every check-and-change runs as one Lua script, which Redis executes atomically.
#include <hiredis/hiredis.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "services/server/LobbyIndex.h"
#include "services/server/LobbyJson.h"
#include "services/server/Store.h"

namespace services {

namespace {

using nlohmann::json;

// Lobbies live in moto:lobby:ID (JSON). moto:active ranks existing lobbies by their last change
// (ms), for the hourly deletion. Every change takes the next number of moto:gen: moto:changed
// ranks existing lobbies by the number of their last change and moto:gone ranks deleted ones, so
// an instance's local copy catches up by reading what changed after the number it last saw.
const char* kJoin = R"(
local raw = redis.call('GET', KEYS[1])
if not raw then return 'not_found' end
local l = cjson.decode(raw)
for _, p in ipairs(l.players) do if p == ARGV[1] then return raw end end
if #l.players >= l.maxPlayers then return 'full' end
table.insert(l.players, ARGV[1])
l.lastUpdated = tonumber(ARGV[2])
local out = cjson.encode(l)
redis.call('SET', KEYS[1], out)
redis.call('SADD', 'moto:member:' .. ARGV[1], l.id)
redis.call('ZADD', 'moto:active', ARGV[2], l.id)
redis.call('ZADD', 'moto:changed', redis.call('INCR', 'moto:gen'), l.id)
return out
)";

// KEYS: the lobby. ARGV: the caller, now (ms). Although just the time differs, the lobby takes a
// new change number, so that the local copies learn the new lastUpdated.
const char* kHeartbeat = R"(
local raw = redis.call('GET', KEYS[1])
if not raw then return 'not_found' end
local l = cjson.decode(raw)
if l.hostId ~= ARGV[1] then return 'forbidden' end
l.lastUpdated = tonumber(ARGV[2])
redis.call('SET', KEYS[1], cjson.encode(l))
redis.call('ZADD', 'moto:active', ARGV[2], l.id)
redis.call('ZADD', 'moto:changed', redis.call('INCR', 'moto:gen'), l.id)
return 'ok'
)";

// KEYS: the lobby. ARGV: the caller. The players come from the record decoded before its key is
// deleted, and they name the moto:member sets to clean. The id moves from moto:changed to
// moto:gone under a new number, which is how kSync tells a copy to drop the lobby.
const char* kDelete = R"(
local raw = redis.call('GET', KEYS[1])
if not raw then return 'not_found' end
local l = cjson.decode(raw)
if l.hostId ~= ARGV[1] then return 'forbidden' end
redis.call('DEL', KEYS[1])
for _, p in ipairs(l.players) do redis.call('SREM', 'moto:member:' .. p, l.id) end
redis.call('ZREM', 'moto:active', l.id)
redis.call('ZREM', 'moto:changed', l.id)
redis.call('ZADD', 'moto:gone', redis.call('INCR', 'moto:gen'), l.id)
return 'ok'
)";

// KEYS: the lobby. ARGV: the caller, the player to remove, now (ms). The change number is taken
// after the refusals, so a refused call writes nothing, and both outcomes below use it. With host
// A and players A and B, removing B leaves a lobby with A, while removing A deletes the lobby and
// clears it from the member sets of both.
const char* kRemove = R"(
local raw = redis.call('GET', KEYS[1])
if not raw then return 'not_found' end
local l = cjson.decode(raw)
local actor, player = ARGV[1], ARGV[2]
if actor ~= player and actor ~= l.hostId then return 'forbidden' end
local at = nil
for i, p in ipairs(l.players) do if p == player then at = i end end
if not at then return 'not_member' end
local seq = redis.call('INCR', 'moto:gen')
if player == l.hostId then
  redis.call('DEL', KEYS[1])
  for _, p in ipairs(l.players) do redis.call('SREM', 'moto:member:' .. p, l.id) end
  redis.call('ZREM', 'moto:active', l.id)
  redis.call('ZREM', 'moto:changed', l.id)
  redis.call('ZADD', 'moto:gone', seq, l.id)
  return 'ok'
end
table.remove(l.players, at)
l.lastUpdated = tonumber(ARGV[3])
redis.call('SET', KEYS[1], cjson.encode(l))
redis.call('SREM', 'moto:member:' .. player, l.id)
redis.call('ZADD', 'moto:active', ARGV[3], l.id)
redis.call('ZADD', 'moto:changed', seq, l.id)
return 'ok'
)";

// ARGV: delete lobbies unchanged since this (ms), now (ms).
const char* kStale = R"(
local n = 0
for _, id in ipairs(redis.call('ZRANGEBYSCORE', 'moto:active', '-inf', '(' .. ARGV[1])) do
  local key = 'moto:lobby:' .. id
  local raw = redis.call('GET', key)
  if raw then
    local l = cjson.decode(raw)
    for _, p in ipairs(l.players) do redis.call('SREM', 'moto:member:' .. p, id) end
    redis.call('DEL', key)
  end
  redis.call('ZREM', 'moto:active', id)
  redis.call('ZREM', 'moto:changed', id)
  redis.call('ZADD', 'moto:gone', redis.call('INCR', 'moto:gen'), id)
  n = n + 1
end
redis.call('ZREMRANGEBYSCORE', 'moto:allocs', '-inf', ARGV[2])
-- Deletions stay listed for a minute at least, so every instance's copy sees them; a copy that
-- fell behind what was trimmed reloads whole.
local now = tonumber(ARGV[2])
local markAt = tonumber(redis.call('GET', 'moto:markat') or '0')
if now - markAt >= 60000 or now < markAt then
  local mark = tonumber(redis.call('GET', 'moto:mark') or '0')
  if mark > 0 then
    redis.call('ZREMRANGEBYSCORE', 'moto:gone', '-inf', mark)
    if mark > tonumber(redis.call('GET', 'moto:trimmed') or '0') then redis.call('SET', 'moto:trimmed', mark) end
  end
  redis.call('SET', 'moto:mark', redis.call('GET', 'moto:gen') or '0')
  redis.call('SET', 'moto:markat', ARGV[2])
end
return n
)";

// KEYS: the lobby, its host's lobbies. ARGV: the lobby (JSON), its last change (ms), its id.
const char* kCreateLobby = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('SET', KEYS[1], ARGV[1])
redis.call('SADD', KEYS[2], ARGV[3])
redis.call('ZADD', 'moto:active', ARGV[2], ARGV[3])
redis.call('ZADD', 'moto:changed', redis.call('INCR', 'moto:gen'), ARGV[3])
return 1
)";

// What changed after change number ARGV[1]: {gen, whole, id, lobby-or-nil, ...}. A copy that is
// behind what was trimmed (or ahead of a store that was emptied) gets every lobby, with whole = 1.
const char* kSync = R"(
local since = tonumber(ARGV[1])
local gen = tonumber(redis.call('GET', 'moto:gen') or '0')
local trimmed = tonumber(redis.call('GET', 'moto:trimmed') or '0')
local out = {gen, 0}
local ids
if since < trimmed or since > gen then
  out[2] = 1
  ids = redis.call('ZRANGE', 'moto:active', 0, -1)
else
  ids = redis.call('ZRANGEBYSCORE', 'moto:changed', '(' .. since, '+inf')
  for _, id in ipairs(redis.call('ZRANGEBYSCORE', 'moto:gone', '(' .. since, '+inf')) do
    out[#out + 1] = id
    out[#out + 1] = false
  end
end
for _, id in ipairs(ids) do
  out[#out + 1] = id
  out[#out + 1] = redis.call('GET', 'moto:lobby:' .. id) or false
end
return out
)";

// KEYS: allocation, allocation's code, code -> allocation. ARGV: candidate, allocation id.
const char* kClaimCode = R"(
local ttl = redis.call('PTTL', KEYS[1])
if ttl <= 0 then return '' end
local existing = redis.call('GET', KEYS[2])
if existing then return existing end
if redis.call('SET', KEYS[3], ARGV[2], 'NX', 'PX', 3600000) == false then return '' end
redis.call('SET', KEYS[2], ARGV[1], 'PX', ttl)
return ARGV[1]
)";

// KEYS: allocation, allocation's code. ARGV: lifetime (ms), new expiry time (ms), allocation id.
// PEXPIRE returns 0 for a key that no longer exists, so an expired allocation is not put back into
// moto:allocs. The second call has no effect when no code was claimed.
const char* kTouch = R"(
if redis.call('PEXPIRE', KEYS[1], ARGV[1]) == 0 then return 0 end
redis.call('PEXPIRE', KEYS[2], ARGV[1])
redis.call('ZADD', 'moto:allocs', ARGV[2], ARGV[3])
return 1
)";

// KEYS: allocation, allocation's code. ARGV: allocation id. The code has to be read before KEYS[2]
// is deleted, since it completes the name of the reverse key, moto:code:CODE.
const char* kDeleteAllocation = R"(
local code = redis.call('GET', KEYS[2])
if code then redis.call('DEL', 'moto:code:' .. code) end
redis.call('DEL', KEYS[1], KEYS[2])
redis.call('ZREM', 'moto:allocs', ARGV[1])
return 1
)";

// KEYS: the window's counter. ARGV: the window's length (ms). INCR starts a missing key at 1, so n
// == 1 marks the first hit, and the lifetime is set just then; renewing it on later hits would
// keep the counter alive for as long as hits came.
const char* kHit = R"(
local n = redis.call('INCR', KEYS[1])
if n == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end
return n
)";

// Owns one hiredis reply and frees it once, so it can be moved but not copied. The elements of an
// array reply are freed with the outer reply: use them as plain pointers while it lives and never
// wrap them in a Reply. r is null when no answer came.
struct Reply {
    redisReply* r = nullptr;
    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    Reply(Reply&& o) noexcept : r(o.r) { o.r = nullptr; }
    ~Reply() {
        if (r) freeReplyObject(r);
    }
    bool ok() const { return r && r->type != REDIS_REPLY_ERROR; }
    // Nil, error, array and missing answers all read as an empty string; a caller that has to tell
    // them apart looks at r->type.
    std::string str() const {
        return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
                   ? std::string(r->str, r->len)
                   : std::string();
    }
    long long integer() const { return r && r->type == REDIS_REPLY_INTEGER ? r->integer : 0; }
};

// The words must match those the scripts return. A new refusal word in a script needs its own line
// here, because a word that is not listed maps to Ok.
StoreResult ResultOf(const std::string& s) {
    if (s == "not_found") return StoreResult::NotFound;
    if (s == "full") return StoreResult::Full;
    if (s == "forbidden") return StoreResult::Forbidden;
    if (s == "not_member") return StoreResult::NotMember;
    return StoreResult::Ok;
}

// Changes and lookups of one record go to Redis directly, through Run or, for scripts, Eval;
// VisitLobbies reads copy_, which SyncIfDue keeps current. Three mutexes split the work:
// poolMutex_ guards the connections and script digests, syncMutex_ lets one thread sync at a time,
// and copyMutex_ separates readers of the copy from the sync that changes it. poolMutex_ is not
// held during a round trip.
class RedisStore final : public Store {
public:
    RedisStore(std::string host, int port, int db) : host_(std::move(host)), port_(port), db_(db) {}
    ~RedisStore() override {
        for (redisContext* c : idle_) redisFree(c);
    }

    // Opens the first connection, so a store that cannot be reached stops the start.
    bool Connect(std::string& error) {
        redisContext* c = Open(error);
        if (!c) return false;
        idle_.push_back(c);
        return true;
    }

    // A failed call reads as an empty string, so it is reported as unhealthy without a case of its
    // own.
    bool Healthy() override { return Run({"PING"}).str() == "PONG"; }

    bool CreateLobby(const LobbyRecord& l) override {
        Reply r = Eval(kCreateLobby, {LobbyKey(l.id), "moto:member:" + l.hostId},
                       {LobbyToStored(l).dump(), std::to_string(l.lastUpdatedMs), l.id});
        // Counted after the script has run. Counted earlier, a sync in between could record this
        // change as seen before Redis had it, and the next query might miss the new lobby.
        ++writes_;
        return r.integer() == 1;
    }

    std::optional<LobbyRecord> GetLobby(const std::string& id) override {
        // Asks Redis and not the local copy, so changes made by other instances show at once.
        Reply r = Run({"GET", LobbyKey(id)});
        if (!r.r || r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        return Decode(r.str());
    }

    StoreResult JoinLobby(const std::string& id, const std::string& player, int64_t nowMs,
                          LobbyRecord& out) override {
        std::string s = Eval(kJoin, {LobbyKey(id)}, {player, std::to_string(nowMs)}).str();
        ++writes_;
        // The script answers with the lobby's JSON, which starts with '{', or with a word for the
        // refusal. An empty text means that no usable answer came and is treated as not found.
        if (s.empty() || s[0] != '{') return ResultOf(s.empty() ? "not_found" : s);
        auto l = Decode(s);
        if (!l) return StoreResult::NotFound;
        out = *l;
        return StoreResult::Ok;
    }

    StoreResult Heartbeat(const std::string& id, const std::string& actor, int64_t nowMs) override {
        // A heartbeat only keeps a lobby listed: the copy takes it up within moments, without a
        // catch-up of its own.
        return ResultOf(Eval(kHeartbeat, {LobbyKey(id)}, {actor, std::to_string(nowMs)}).str());
    }

    StoreResult DeleteLobby(const std::string& id, const std::string& actor) override {
        auto r = ResultOf(Eval(kDelete, {LobbyKey(id)}, {actor}).str());
        ++writes_;
        return r;
    }

    StoreResult RemovePlayer(const std::string& id, const std::string& actor, const std::string& player,
                             int64_t nowMs) override {
        auto r = ResultOf(Eval(kRemove, {LobbyKey(id)}, {actor, player, std::to_string(nowMs)}).str());
        ++writes_;
        return r;
    }

    // Queries read a local copy of every lobby, brought up to date from what changed since it
    // last looked: at once after a lobby was made, joined, left or deleted through this instance,
    // else every few ms, so queries cost no Redis round trip each and the copy trails other
    // instances (and heartbeats) by moments.
    void VisitLobbies(const LobbyCursor* after,
                      const std::function<bool(const LobbyRecord&)>& visit) override {
        SyncIfDue();
        // Taken after SyncIfDue, which needs this mutex exclusively. The lock is held while the
        // callback runs, so the callback must not call VisitLobbies or LobbyGeneration: their sync
        // could wait for this very lock.
        std::shared_lock lock(copyMutex_);
        copy_.Visit(after, visit);
    }

    std::vector<std::string> LobbiesOf(const std::string& player) override {
        std::vector<std::string> out;
        Reply r = Run({"SMEMBERS", "moto:member:" + player});
        if (r.r && r.r->type == REDIS_REPLY_ARRAY)
            for (size_t i = 0; i < r.r->elements; ++i)
                out.emplace_back(r.r->element[i]->str, r.r->element[i]->len);
        // SMEMBERS gives no fixed order; sorting yields the id order that the in-memory store also
        // returns.
        std::sort(out.begin(), out.end());
        return out;
    }

    int DeleteStaleLobbies(int64_t beforeMs, int64_t nowMs) override {
        // The allocation keys expire by themselves; their counting marks are trimmed here.
        int n =
            static_cast<int>(Eval(kStale, {}, {std::to_string(beforeMs), std::to_string(nowMs)}).integer());
        // Counts as a change made here, so the next query drops the deleted lobbies from the copy
        // without waiting for the interval.
        ++writes_;
        return n;
    }

    uint64_t LobbyGeneration() override {
        // Syncs first, so the number covers the changes this instance has finished, provided Redis
        // answers.
        SyncIfDue();
        return seen_.load();
    }

    int64_t LobbyCount() override { return Run({"ZCARD", "moto:active"}).integer(); }

    bool PutAllocation(const AllocationRecord& a, int64_t nowMs, int64_t ttlMs) override {
        Reply r = Run({"SET", AllocKey(a.id), AllocationToStored(a).dump(), "PX", std::to_string(ttlMs)});
        // The score is the expiry time: put at 1000 with a lifetime of 500 it is 1500, so a count
        // at 1600 leaves the allocation out even before kStale trims the mark.
        Run({"ZADD", "moto:allocs", std::to_string(nowMs + ttlMs), a.id});
        return r.ok();
    }

    std::optional<AllocationRecord> GetAllocation(const std::string& id) override {
        Reply r = Run({"GET", AllocKey(id)});
        if (!r.r || r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        try {
            return AllocationFromStored(json::parse(r.str()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    bool TouchAllocation(const std::string& id, int64_t nowMs, int64_t ttlMs) override {
        // The expiry mark is only for counting; Redis' own key expiry decides.
        return Eval(kTouch, {AllocKey(id), AllocKey(id) + ":code"},
                    {std::to_string(ttlMs), std::to_string(nowMs + ttlMs), id})
                   .integer() == 1;
    }

    void DeleteAllocation(const std::string& id) override {
        Eval(kDeleteAllocation, {AllocKey(id), AllocKey(id) + ":code"}, {id});
    }

    // Returns the code the allocation already has, else the candidate once it is claimed. An empty
    // string means that the allocation is gone, the candidate belongs to another one, or Redis
    // gave no usable answer.
    std::string ClaimJoinCode(const std::string& allocationId, const std::string& candidate) override {
        return Eval(kClaimCode,
                    {AllocKey(allocationId), AllocKey(allocationId) + ":code", "moto:code:" + candidate},
                    {candidate, allocationId})
            .str();
    }

    std::optional<std::string> AllocationOfJoinCode(const std::string& code) override {
        Reply r = Run({"GET", "moto:code:" + code});
        if (!r.r || r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        return r.str();
    }

    int64_t AllocationCount(int64_t nowMs) override {
        return Run({"ZCOUNT", "moto:allocs", std::to_string(nowMs), "+inf"}).integer();
    }

    // The window's start is part of the key, so a new window counts from 1: windows of 60000
    // starting at 120000 and 180000 use KEY@120000 and KEY@180000.
    int64_t Hit(const std::string& key, int64_t windowStart, int64_t windowMs) override {
        return Eval(kHit, {"moto:rl:" + key + "@" + std::to_string(windowStart)}, {std::to_string(windowMs)})
            .integer();
    }

private:
    // The age at which a query refreshes the copy even if this instance has changed nothing; a
    // change made here forces a refresh sooner.
    static constexpr auto kSyncEvery = std::chrono::milliseconds(2);

    // kStale and kSync build this same name in Lua, so the prefix has to change in all three
    // places.
    static std::string LobbyKey(const std::string& id) { return "moto:lobby:" + id; }
    static std::string AllocKey(const std::string& id) { return "moto:alloc:" + id; }

    // Text that does not parse, or lacks a required field, gives no record, so callers treat a
    // damaged lobby like a missing one.
    static std::optional<LobbyRecord> Decode(const std::string& s) {
        try {
            return LobbyFromStored(json::parse(s));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void SyncIfDue() {
        // Read before waiting for the lock. If another thread syncs meanwhile and covers this many
        // changes, the test below lets this call return without a round trip of its own.
        const uint64_t target = writes_.load();
        std::lock_guard sync(syncMutex_);
        auto now = std::chrono::steady_clock::now();
        if (syncedWrites_ >= target && now - syncedAt_ < kSyncEvery) return;
        // Read before asking Redis: a change counted by now is surely in the answer. One that
        // finishes during the call stays uncounted, so the next query syncs again; if 5 is read
        // here and a sixth change follows, syncedWrites_ becomes 5 and a target of 6 fails the
        // test above.
        const uint64_t writes = writes_.load();
        Reply r = Eval(kSync, {}, {std::to_string(seen_.load())});
        if (!r.r || r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 2 ||
            r.r->element[0]->type != REDIS_REPLY_INTEGER)
            return;  // the store does not answer: queries show the copy as it is
        std::vector<std::pair<std::string, std::optional<LobbyRecord>>> changes;
        // The first two elements are the change number and the whole flag; id and lobby follow in
        // pairs. With changes to lobbies a and b the reply has 6 elements, and i takes 2 and 4.
        for (size_t i = 2; i + 1 < r.r->elements; i += 2) {
            redisReply* id = r.r->element[i];
            redisReply* blob = r.r->element[i + 1];
            std::optional<LobbyRecord> l;
            // A deleted lobby arrives as nil, which leaves l empty and makes the loop below erase
            // the id. Text that cannot be decoded ends the same way.
            if (blob->type == REDIS_REPLY_STRING) l = Decode(std::string(blob->str, blob->len));
            changes.emplace_back(std::string(id->str, id->len), std::move(l));
        }
        {
            // The round trip and the decoding are done by now, so readers are shut out just while
            // the maps change. Clearing and refilling happen under one lock, so no reader sees a
            // half-loaded copy.
            std::unique_lock lock(copyMutex_);
            if (r.r->element[1]->integer == 1) copy_.Clear();
            // Order matters: kSync lists deletions before existing lobbies, so an id that was
            // deleted and then made again is erased first and ends up present.
            for (auto& [id, l] : changes) {
                if (l)
                    copy_.Put(*l);
                else
                    copy_.Erase(id);
            }
        }
        // Set once the copy holds the changes, so LobbyGeneration does not announce a number
        // before its lobbies can be read. The next sync asks for what came after it.
        seen_ = static_cast<uint64_t>(r.r->element[0]->integer);
        syncedWrites_ = writes;
        // The interval runs from the end of the sync, so a slow round trip does not use it up. The
        // early return above leaves this time alone, and the next query tries again.
        syncedAt_ = std::chrono::steady_clock::now();
    }

    // Also used when Run reconnects, so whatever a connection needs, such as its database, has to
    // be set up here. The two seconds limit the connecting and, through redisSetTimeout, each
    // later command.
    redisContext* Open(std::string& error) {
        timeval tv{2, 0};
        redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, tv);
        // hiredis reports a failed connection through err on a context that still has to be freed;
        // null means that not even the context could be made. The error text is copied before the
        // free.
        if (!c || c->err) {
            error = c ? c->errstr : "cannot allocate a Redis context";
            if (c) redisFree(c);
            return nullptr;
        }
        redisSetTimeout(c, tv);
        // A new connection starts in database 0, so SELECT is needed just for the others.
        if (db_ != 0) {
            const std::string db = std::to_string(db_);
            const char* argv[] = {"SELECT", db.c_str()};
            auto* r = static_cast<redisReply*>(redisCommandArgv(c, 2, argv, nullptr));
            bool ok = r && r->type != REDIS_REPLY_ERROR;
            if (r) freeReplyObject(r);
            if (!ok) {
                error = "cannot select the Redis database";
                redisFree(c);
                return nullptr;
            }
        }
        return c;
    }

    // Scripts run by their digest once Redis knows them, so their text travels once.
    Reply Eval(const char* script, const std::vector<std::string>& keys,
               const std::vector<std::string>& args) {
        std::string sha;
        {
            std::lock_guard lock(poolMutex_);
            // Looked up by the pointer and not by the text, so script has to be one of the
            // constants above, whose address stays the same.
            auto it = shas_.find(script);
            if (it != shas_.end()) sha = it->second;
        }
        if (sha.empty()) {
            // Run takes poolMutex_ itself, so the lock must be released before this call. Two
            // threads may load the same script at once; both get the same digest.
            Reply loaded = Run({"SCRIPT", "LOAD", script});
            sha = loaded.str();
            // The failed reply goes back as it is; callers read it as 0 or as an empty string.
            if (!loaded.ok() || sha.empty()) return loaded;
            std::lock_guard lock(poolMutex_);
            shas_[script] = sha;
        }
        // The key count tells Redis where KEYS end and ARGV begin. Deleting a lobby sends EVALSHA,
        // digest, 1, moto:lobby:ID, caller.
        std::vector<std::string> argv{"EVALSHA", sha, std::to_string(keys.size())};
        argv.insert(argv.end(), keys.begin(), keys.end());
        argv.insert(argv.end(), args.begin(), args.end());
        Reply r = Run(argv);
        if (r.r && r.r->type == REDIS_REPLY_ERROR &&
            std::string(r.r->str, r.r->len).rfind("NOSCRIPT", 0) == 0) {
            // Redis restarted and forgot the script: send its text.
            argv[0] = "EVAL";
            // EVAL takes the same arguments after the script, so the key count, keys and values
            // stay in place.
            argv[1] = script;
            Reply again = Run(argv);
            std::lock_guard lock(poolMutex_);
            // With the digest forgotten, the next Eval of this script loads it again.
            shas_.erase(script);
            return again;
        }
        return r;
    }

    // One connection per concurrent caller, taken from a pool. Arguments travel as binary-safe
    // values, never spliced into command text.
    Reply Run(const std::vector<std::string>& args) {
        redisContext* c = nullptr;
        {
            // Locked just to take a connection out. While it is out no other thread can use it, so
            // commands run in parallel; the pool grows to the number of callers that were active
            // at once.
            std::lock_guard lock(poolMutex_);
            if (!idle_.empty()) {
                c = idle_.back();
                idle_.pop_back();
            }
        }
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        // The pointers refer to the strings in args, which stay alive for the whole call. The
        // lengths go along, so a value may contain zero bytes.
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        Reply reply;
        // A null reply means that the connection failed, and just that leads to the second
        // attempt. An error answer from Redis is a reply too and ends the loop, so Eval gets to
        // see NOSCRIPT.
        for (int attempt = 0; attempt < 2 && !reply.r; ++attempt) {
            if (!c) {
                std::string ignored;
                c = Open(ignored);
                if (!c) return reply;
            }
            reply.r = static_cast<redisReply*>(
                redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data()));
            if (!reply.r) {
                // The connection broke: reconnect once and try again.
                redisFree(c);
                c = nullptr;
            }
        }
        // c is null if the second attempt broke as well, so a failed connection does not get back
        // into the pool.
        if (c) {
            std::lock_guard lock(poolMutex_);
            idle_.push_back(c);
        }
        return reply;
    }

    std::string host_;
    int port_;
    int db_;
    std::mutex poolMutex_;
    // Holds the connections not in use. The destructor frees just these, so every call must have
    // ended before the store is destroyed.
    std::vector<redisContext*> idle_;
    std::unordered_map<const char*, std::string> shas_;

    std::atomic<uint64_t> writes_{0};  // lobby changes made through this instance
    // Also guards syncedWrites_ and syncedAt_. It is taken before poolMutex_ and copyMutex_, so
    // code holding either of those must not start a sync.
    std::mutex syncMutex_;
    uint64_t syncedWrites_ = 0;  // changes of this instance that the copy has seen
    std::chrono::steady_clock::time_point syncedAt_{};
    std::atomic<uint64_t> seen_{0};  // the store's change number the copy is at
    std::shared_mutex copyMutex_;
    LobbyIndex copy_;
};

}  // namespace

std::unique_ptr<Store> MakeRedisStore(const std::string& url, std::string& error) {
    const std::string prefix = "redis://";
    if (url.rfind(prefix, 0) != 0) {
        error = "the store URL must start with redis://";
        return nullptr;
    }
    std::string rest = url.substr(prefix.size());
    int db = 0;
    auto slash = rest.find('/');
    try {
        if (slash != std::string::npos) {
            db = std::stoi(rest.substr(slash + 1));
            rest = rest.substr(0, slash);
        }
        auto colon = rest.rfind(':');
        std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
        int port = colon == std::string::npos ? 6379 : std::stoi(rest.substr(colon + 1));
        if (host.empty() || port <= 0 || port > 65535 || db < 0) throw std::invalid_argument("range");
        auto s = std::make_unique<RedisStore>(host, port, db);
        // Connect has already filled in the error, so a server that cannot be reached is reported
        // as such and not as a malformed URL.
        if (!s->Connect(error)) return nullptr;
        return s;
    } catch (const std::exception&) {
        error = "the store URL is not redis://HOST:PORT[/DB]";
        return nullptr;
    }
}

}  // namespace services
