// The Redis store: several moto-services instances share lobbies, allocations and rate counters.
// Every check-and-change runs as one Lua script, which Redis executes atomically.
#include <hiredis/hiredis.h>

#include <mutex>

#include "services/server/LobbyJson.h"
#include "services/server/Store.h"

namespace services {

namespace {

using nlohmann::json;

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
return out
)";

const char* kHeartbeat = R"(
local raw = redis.call('GET', KEYS[1])
if not raw then return 'not_found' end
local l = cjson.decode(raw)
if l.hostId ~= ARGV[1] then return 'forbidden' end
l.lastUpdated = tonumber(ARGV[2])
redis.call('SET', KEYS[1], cjson.encode(l))
return 'ok'
)";

// Deletes the lobby when ARGV[1] is its host (or ARGV[2] is 'force').
const char* kDelete = R"(
local raw = redis.call('GET', KEYS[1])
if not raw then return 'not_found' end
local l = cjson.decode(raw)
if ARGV[2] ~= 'force' and l.hostId ~= ARGV[1] then return 'forbidden' end
redis.call('DEL', KEYS[1])
redis.call('ZREM', 'moto:lobbies', l.id)
for _, p in ipairs(l.players) do redis.call('SREM', 'moto:member:' .. p, l.id) end
return 'ok'
)";

const char* kRemove = R"(
local raw = redis.call('GET', KEYS[1])
if not raw then return 'not_found' end
local l = cjson.decode(raw)
local actor, player = ARGV[1], ARGV[2]
if actor ~= player and actor ~= l.hostId then return 'forbidden' end
local at = nil
for i, p in ipairs(l.players) do if p == player then at = i end end
if not at then return 'not_member' end
if player == l.hostId then
  redis.call('DEL', KEYS[1])
  redis.call('ZREM', 'moto:lobbies', l.id)
  for _, p in ipairs(l.players) do redis.call('SREM', 'moto:member:' .. p, l.id) end
  return 'ok'
end
table.remove(l.players, at)
l.lastUpdated = tonumber(ARGV[3])
redis.call('SET', KEYS[1], cjson.encode(l))
redis.call('SREM', 'moto:member:' .. player, l.id)
return 'ok'
)";

const char* kStale = R"(
local n = 0
for _, id in ipairs(redis.call('ZRANGE', 'moto:lobbies', 0, -1)) do
  local key = 'moto:lobby:' .. id
  local raw = redis.call('GET', key)
  if not raw then
    redis.call('ZREM', 'moto:lobbies', id)
  else
    local l = cjson.decode(raw)
    if l.lastUpdated < tonumber(ARGV[1]) then
      redis.call('DEL', key)
      redis.call('ZREM', 'moto:lobbies', id)
      for _, p in ipairs(l.players) do redis.call('SREM', 'moto:member:' .. p, id) end
      n = n + 1
    end
  end
end
redis.call('ZREMRANGEBYSCORE', 'moto:allocs', '-inf', ARGV[2])
return n
)";

const char* kCreateLobby = R"(
if redis.call('SET', KEYS[1], ARGV[1], 'NX') == false then return 0 end
redis.call('ZADD', 'moto:lobbies', ARGV[2], ARGV[3])
redis.call('SADD', KEYS[2], ARGV[3])
return 1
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

const char* kTouch = R"(
if redis.call('PEXPIRE', KEYS[1], ARGV[1]) == 0 then return 0 end
redis.call('PEXPIRE', KEYS[2], ARGV[1])
redis.call('ZADD', 'moto:allocs', ARGV[2], ARGV[3])
return 1
)";

const char* kDeleteAllocation = R"(
local code = redis.call('GET', KEYS[2])
if code then redis.call('DEL', 'moto:code:' .. code) end
redis.call('DEL', KEYS[1], KEYS[2])
redis.call('ZREM', 'moto:allocs', ARGV[1])
return 1
)";

const char* kHit = R"(
local n = redis.call('INCR', KEYS[1])
if n == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end
return n
)";

struct Reply {
    redisReply* r = nullptr;
    ~Reply() {
        if (r) freeReplyObject(r);
    }
    bool ok() const { return r && r->type != REDIS_REPLY_ERROR; }
    std::string str() const {
        return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
                   ? std::string(r->str, r->len)
                   : std::string();
    }
    long long integer() const { return r && r->type == REDIS_REPLY_INTEGER ? r->integer : 0; }
};

StoreResult ResultOf(const std::string& s) {
    if (s == "not_found") return StoreResult::NotFound;
    if (s == "full") return StoreResult::Full;
    if (s == "forbidden") return StoreResult::Forbidden;
    if (s == "not_member") return StoreResult::NotMember;
    return StoreResult::Ok;
}

class RedisStore final : public Store {
public:
    RedisStore(std::string host, int port, int db) : host_(std::move(host)), port_(port), db_(db) {}
    ~RedisStore() override {
        if (c_) redisFree(c_);
    }

    bool Connect(std::string& error) {
        if (c_) redisFree(c_);
        timeval tv{2, 0};
        c_ = redisConnectWithTimeout(host_.c_str(), port_, tv);
        if (!c_ || c_->err) {
            error = c_ ? c_->errstr : "cannot allocate a Redis context";
            if (c_) redisFree(c_);
            c_ = nullptr;
            return false;
        }
        redisSetTimeout(c_, tv);
        if (db_ != 0) {
            Reply r = Run({"SELECT", std::to_string(db_)}, false);
            if (!r.ok()) {
                error = "cannot select the Redis database";
                return false;
            }
        }
        return true;
    }

    bool Healthy() override {
        std::lock_guard lock(m_);
        return Run({"PING"}).str() == "PONG";
    }

    bool CreateLobby(const LobbyRecord& l) override {
        std::lock_guard lock(m_);
        Reply r = Eval(kCreateLobby, {LobbyKey(l.id), "moto:member:" + l.hostId},
                       {LobbyToStored(l).dump(), std::to_string(l.createdMs), l.id});
        return r.integer() == 1;
    }

    std::optional<LobbyRecord> GetLobby(const std::string& id) override {
        std::lock_guard lock(m_);
        Reply r = Run({"GET", LobbyKey(id)});
        if (!r.r || r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        return Decode(r.str());
    }

    StoreResult JoinLobby(const std::string& id, const std::string& player, int64_t nowMs,
                          LobbyRecord& out) override {
        std::lock_guard lock(m_);
        std::string s = Eval(kJoin, {LobbyKey(id)}, {player, std::to_string(nowMs)}).str();
        if (s.empty() || s[0] != '{') return ResultOf(s.empty() ? "not_found" : s);
        auto l = Decode(s);
        if (!l) return StoreResult::NotFound;
        out = *l;
        return StoreResult::Ok;
    }

    StoreResult Heartbeat(const std::string& id, const std::string& actor, int64_t nowMs) override {
        std::lock_guard lock(m_);
        return ResultOf(Eval(kHeartbeat, {LobbyKey(id)}, {actor, std::to_string(nowMs)}).str());
    }

    StoreResult DeleteLobby(const std::string& id, const std::string& actor) override {
        std::lock_guard lock(m_);
        return ResultOf(Eval(kDelete, {LobbyKey(id)}, {actor, ""}).str());
    }

    StoreResult RemovePlayer(const std::string& id, const std::string& actor, const std::string& player,
                             int64_t nowMs) override {
        std::lock_guard lock(m_);
        return ResultOf(Eval(kRemove, {LobbyKey(id)}, {actor, player, std::to_string(nowMs)}).str());
    }

    std::vector<LobbyRecord> AllLobbies() override {
        std::lock_guard lock(m_);
        std::vector<LobbyRecord> out;
        Reply ids = Run({"ZREVRANGE", "moto:lobbies", "0", "-1"});
        if (!ids.r || ids.r->type != REDIS_REPLY_ARRAY || ids.r->elements == 0) return out;
        std::vector<std::string> args{"MGET"};
        for (size_t i = 0; i < ids.r->elements; ++i)
            args.push_back(LobbyKey(std::string(ids.r->element[i]->str, ids.r->element[i]->len)));
        Reply blobs = Run(args);
        if (!blobs.r || blobs.r->type != REDIS_REPLY_ARRAY) return out;
        for (size_t i = 0; i < blobs.r->elements; ++i) {
            redisReply* e = blobs.r->element[i];
            if (e->type != REDIS_REPLY_STRING) continue;
            if (auto l = Decode(std::string(e->str, e->len))) out.push_back(std::move(*l));
        }
        // Same creation time: the larger id first, as the in-memory store orders them.
        std::stable_sort(out.begin(), out.end(), [](const LobbyRecord& a, const LobbyRecord& b) {
            return a.createdMs != b.createdMs ? a.createdMs > b.createdMs : a.id > b.id;
        });
        return out;
    }

    std::vector<std::string> LobbiesOf(const std::string& player) override {
        std::lock_guard lock(m_);
        std::vector<std::string> out;
        Reply r = Run({"SMEMBERS", "moto:member:" + player});
        if (r.r && r.r->type == REDIS_REPLY_ARRAY)
            for (size_t i = 0; i < r.r->elements; ++i)
                out.emplace_back(r.r->element[i]->str, r.r->element[i]->len);
        std::sort(out.begin(), out.end());
        return out;
    }

    int DeleteStaleLobbies(int64_t beforeMs, int64_t nowMs) override {
        std::lock_guard lock(m_);
        // The allocation keys expire by themselves; their counting marks are trimmed here.
        return static_cast<int>(
            Eval(kStale, {}, {std::to_string(beforeMs), std::to_string(nowMs)}).integer());
    }

    int64_t LobbyCount() override {
        std::lock_guard lock(m_);
        return Run({"ZCARD", "moto:lobbies"}).integer();
    }

    bool PutAllocation(const AllocationRecord& a, int64_t nowMs, int64_t ttlMs) override {
        std::lock_guard lock(m_);
        Reply r = Run({"SET", AllocKey(a.id), AllocationToStored(a).dump(), "PX", std::to_string(ttlMs)});
        Run({"ZADD", "moto:allocs", std::to_string(nowMs + ttlMs), a.id});
        return r.ok();
    }

    std::optional<AllocationRecord> GetAllocation(const std::string& id) override {
        std::lock_guard lock(m_);
        Reply r = Run({"GET", AllocKey(id)});
        if (!r.r || r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        try {
            return AllocationFromStored(json::parse(r.str()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    bool TouchAllocation(const std::string& id, int64_t nowMs, int64_t ttlMs) override {
        std::lock_guard lock(m_);
        // The expiry mark is only for counting; Redis' own key expiry decides.
        return Eval(kTouch, {AllocKey(id), AllocKey(id) + ":code"},
                    {std::to_string(ttlMs), std::to_string(nowMs + ttlMs), id})
                   .integer() == 1;
    }

    void DeleteAllocation(const std::string& id) override {
        std::lock_guard lock(m_);
        Eval(kDeleteAllocation, {AllocKey(id), AllocKey(id) + ":code"}, {id});
    }

    std::string ClaimJoinCode(const std::string& allocationId, const std::string& candidate) override {
        std::lock_guard lock(m_);
        return Eval(kClaimCode,
                    {AllocKey(allocationId), AllocKey(allocationId) + ":code", "moto:code:" + candidate},
                    {candidate, allocationId})
            .str();
    }

    std::optional<std::string> AllocationOfJoinCode(const std::string& code) override {
        std::lock_guard lock(m_);
        Reply r = Run({"GET", "moto:code:" + code});
        if (!r.r || r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        return r.str();
    }

    int64_t AllocationCount(int64_t nowMs) override {
        std::lock_guard lock(m_);
        return Run({"ZCOUNT", "moto:allocs", std::to_string(nowMs), "+inf"}).integer();
    }

    int64_t Hit(const std::string& key, int64_t windowStart, int64_t windowMs) override {
        std::lock_guard lock(m_);
        return Eval(kHit, {"moto:rl:" + key + "@" + std::to_string(windowStart)}, {std::to_string(windowMs)})
            .integer();
    }

private:
    static std::string LobbyKey(const std::string& id) { return "moto:lobby:" + id; }
    static std::string AllocKey(const std::string& id) { return "moto:alloc:" + id; }

    static std::optional<LobbyRecord> Decode(const std::string& s) {
        try {
            return LobbyFromStored(json::parse(s));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    Reply Eval(const char* script, const std::vector<std::string>& keys,
               const std::vector<std::string>& args) {
        std::vector<std::string> argv{"EVAL", script, std::to_string(keys.size())};
        argv.insert(argv.end(), keys.begin(), keys.end());
        argv.insert(argv.end(), args.begin(), args.end());
        return Run(argv);
    }

    // Arguments travel as binary-safe values, never spliced into command text.
    Reply Run(const std::vector<std::string>& args, bool retry = true) {
        Reply reply;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!c_) {
                std::string ignored;
                if (!retry || !Connect(ignored)) return reply;
            }
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            for (const auto& a : args) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            reply.r = static_cast<redisReply*>(
                redisCommandArgv(c_, static_cast<int>(argv.size()), argv.data(), lens.data()));
            if (reply.r) return reply;
            // The connection broke: reconnect once and try again.
            redisFree(c_);
            c_ = nullptr;
            if (!retry) break;
        }
        return reply;
    }

    std::string host_;
    int port_;
    int db_;
    redisContext* c_ = nullptr;
    std::mutex m_;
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
        if (!s->Connect(error)) return nullptr;
        return s;
    } catch (const std::exception&) {
        error = "the store URL is not redis://HOST:PORT[/DB]";
        return nullptr;
    }
}

}  // namespace services
