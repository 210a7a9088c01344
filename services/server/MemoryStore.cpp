// The in-memory store: one process, nothing to install. One mutex makes every operation atomic.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "services/server/LobbyIndex.h"
#include "services/server/Store.h"

namespace services {

namespace {

// Lobbies sit in a LobbyIndex; allocations and rate counters sit in maps with an absolute expiry
// time. An expired allocation stays in its map until DeleteStaleLobbies sweeps it, so the methods
// that read, extend or count allocations compare the expiry with the clock themselves. A change to
// a lobby raises generation_.
class MemoryStore final : public Store {
public:
    explicit MemoryStore(std::function<int64_t()> now) : now_(std::move(now)) {}

    bool Healthy() override { return true; }

    bool CreateLobby(const LobbyRecord& lobby) override {
        std::lock_guard lock(m_);
        // Put would replace a lobby with the same id, so a taken id is turned down first.
        if (lobbies_.Find(lobby.id)) return false;
        lobbies_.Put(lobby);
        ++generation_;
        return true;
    }

    std::optional<LobbyRecord> GetLobby(const std::string& id) override {
        std::lock_guard lock(m_);
        const LobbyRecord* l = lobbies_.Find(id);
        if (!l) return std::nullopt;
        // Returns a copy, since the pointer into the index is only good while the lock is held.
        return *l;
    }

    StoreResult JoinLobby(const std::string& id, const std::string& player, int64_t nowMs,
                          LobbyRecord& out) override {
        std::lock_guard lock(m_);
        const LobbyRecord* l = lobbies_.Find(id);
        if (!l) return StoreResult::NotFound;
        // Membership is checked before the size, so joining again succeeds even in a full lobby
        // and changes neither the time nor the generation.
        if (std::find(l->players.begin(), l->players.end(), player) != l->players.end()) {
            out = *l;
            return StoreResult::Ok;
        }
        if (static_cast<int>(l->players.size()) >= l->maxPlayers) return StoreResult::Full;
        // The new player is added to a copy and goes through Put, which also links the player to
        // the lobby. Put erases the old record, so l must not be used after it.
        out = *l;
        out.players.push_back(player);
        out.lastUpdatedMs = nowMs;
        lobbies_.Put(out);
        ++generation_;
        return StoreResult::Ok;
    }

    StoreResult Heartbeat(const std::string& id, const std::string& actor, int64_t nowMs) override {
        std::lock_guard lock(m_);
        LobbyRecord* l = lobbies_.Find(id);
        if (!l) return StoreResult::NotFound;
        if (l->hostId != actor) return StoreResult::Forbidden;
        // Editing in place is enough here, because the last change is part of neither the sort key
        // nor the player index.
        l->lastUpdatedMs = nowMs;
        ++generation_;
        return StoreResult::Ok;
    }

    StoreResult DeleteLobby(const std::string& id, const std::string& actor) override {
        std::lock_guard lock(m_);
        const LobbyRecord* l = lobbies_.Find(id);
        if (!l) return StoreResult::NotFound;
        if (l->hostId != actor) return StoreResult::Forbidden;
        lobbies_.Erase(id);
        ++generation_;
        return StoreResult::Ok;
    }

    StoreResult RemovePlayer(const std::string& id, const std::string& actor, const std::string& player,
                             int64_t nowMs) override {
        std::lock_guard lock(m_);
        const LobbyRecord* l = lobbies_.Find(id);
        if (!l) return StoreResult::NotFound;
        // Players may remove themselves; removing somebody else takes the host.
        if (actor != player && actor != l->hostId) return StoreResult::Forbidden;
        auto p = std::find(l->players.begin(), l->players.end(), player);
        if (p == l->players.end()) return StoreResult::NotMember;
        ++generation_;
        // The lobby does not outlive its host: when the host leaves, it is erased for the
        // remaining players too.
        if (player == l->hostId) {
            lobbies_.Erase(id);
            return StoreResult::Ok;
        }
        // The stored record has to keep its old player list until Put has unlinked it, or the
        // removed player would stay listed in this lobby. Hence the change is made to a copy.
        LobbyRecord after = *l;
        // p points into the stored list, so its offset is carried over to the copy: for the third
        // player, begin() + 2.
        after.players.erase(after.players.begin() + (p - l->players.begin()));
        after.lastUpdatedMs = nowMs;
        lobbies_.Put(after);
        return StoreResult::Ok;
    }

    void VisitLobbies(const LobbyCursor* after,
                      const std::function<bool(const LobbyRecord&)>& visit) override {
        std::lock_guard lock(m_);
        // The callback runs with m_ held, so it must not call back into the store, and a slow one
        // holds up other callers.
        lobbies_.Visit(after, visit);
    }

    std::vector<std::string> LobbiesOf(const std::string& player) override {
        std::lock_guard lock(m_);
        return lobbies_.LobbiesOf(player);
    }

    int DeleteStaleLobbies(int64_t beforeMs, int64_t) override {
        std::lock_guard lock(m_);
        // A lobby last changed exactly at beforeMs stays; one a millisecond older goes.
        int n = lobbies_.EraseIf([&](const LobbyRecord& l) { return l.lastUpdatedMs < beforeMs; });
        if (n > 0) ++generation_;
        // Expired allocations and rate windows go at the same pace.
        int64_t now = now_();
        for (auto it = allocations_.begin(); it != allocations_.end();)
            it = it->second.expiresMs <= now ? allocations_.erase(it) : std::next(it);
        for (auto it = counters_.begin(); it != counters_.end();)
            it = it->second.expiresMs <= now ? counters_.erase(it) : std::next(it);
        // Runs after the sweep of allocations_, because a join code is dropped once its allocation
        // is no longer in that map.
        for (auto it = joinCodes_.begin(); it != joinCodes_.end();)
            it = allocations_.count(it->second) ? std::next(it) : joinCodes_.erase(it);
        return n;
    }

    uint64_t LobbyGeneration() override { return generation_.load(); }

    int64_t LobbyCount() override {
        std::lock_guard lock(m_);
        return static_cast<int64_t>(lobbies_.size());
    }

    bool PutAllocation(const AllocationRecord& a, int64_t, int64_t ttlMs) override {
        std::lock_guard lock(m_);
        // The expiry comes from the store's own clock: at 1000 with a lifetime of 500 it is 1500,
        // and from 1500 on the allocation counts as gone. Putting an id again also resets its join
        // code in the record.
        allocations_[a.id] = {a, now_() + ttlMs, {}};
        return true;
    }

    std::optional<AllocationRecord> GetAllocation(const std::string& id) override {
        std::lock_guard lock(m_);
        auto it = allocations_.find(id);
        if (it == allocations_.end() || it->second.expiresMs <= now_()) return std::nullopt;
        return it->second.record;
    }

    bool TouchAllocation(const std::string& id, int64_t, int64_t ttlMs) override {
        std::lock_guard lock(m_);
        auto it = allocations_.find(id);
        if (it == allocations_.end() || it->second.expiresMs <= now_()) return false;
        it->second.expiresMs = now_() + ttlMs;
        return true;
    }

    void DeleteAllocation(const std::string& id) override {
        std::lock_guard lock(m_);
        auto it = allocations_.find(id);
        if (it == allocations_.end()) return;
        // The code is read from the record, so its reverse entry has to go before the record does.
        if (!it->second.joinCode.empty()) joinCodes_.erase(it->second.joinCode);
        allocations_.erase(it);
    }

    std::string ClaimJoinCode(const std::string& allocationId, const std::string& candidate) override {
        std::lock_guard lock(m_);
        auto it = allocations_.find(allocationId);
        if (it == allocations_.end() || it->second.expiresMs <= now_()) return {};
        // An allocation keeps its first code, so repeated claims get the same one and the new
        // candidate is ignored. An empty result means that the allocation is gone or the candidate
        // is taken.
        if (!it->second.joinCode.empty()) return it->second.joinCode;
        if (joinCodes_.count(candidate)) return {};
        joinCodes_[candidate] = allocationId;
        it->second.joinCode = candidate;
        return candidate;
    }

    std::optional<std::string> AllocationOfJoinCode(const std::string& code) override {
        std::lock_guard lock(m_);
        auto it = joinCodes_.find(code);
        if (it == joinCodes_.end()) return std::nullopt;
        // The allocation behind this id may have expired without being swept yet; GetAllocation is
        // what checks that.
        return it->second;
    }

    int64_t AllocationCount(int64_t) override {
        std::lock_guard lock(m_);
        int64_t now = now_(), n = 0;
        for (const auto& [id, a] : allocations_) n += a.expiresMs > now;
        return n;
    }

    int64_t Hit(const std::string& key, int64_t windowStart, int64_t windowMs) override {
        std::lock_guard lock(m_);
        // Each window has its own counter, which [] creates at 0, so the first hit returns 1. A
        // window starting at 60000 and lasting 60000 can be swept from 120000 on.
        auto& c = counters_[key + "@" + std::to_string(windowStart)];
        c.expiresMs = windowStart + windowMs;
        return ++c.count;
    }

private:
    struct Held {
        AllocationRecord record;
        int64_t expiresMs = 0;
        std::string joinCode;
    };
    struct Counter {
        int64_t count = 0;
        int64_t expiresMs = 0;
    };
    // Called with m_ held, so the clock must not call into the store. Lobby times come from the
    // callers instead.
    std::function<int64_t()> now_;
    std::mutex m_;
    // Atomic so that LobbyGeneration can read it without taking m_.
    std::atomic<uint64_t> generation_{0};
    LobbyIndex lobbies_;
    std::unordered_map<std::string, Held> allocations_;
    std::unordered_map<std::string, std::string> joinCodes_;
    std::unordered_map<std::string, Counter> counters_;
};

}  // namespace

std::unique_ptr<Store> MakeMemoryStore(std::function<int64_t()> nowMs) {
    return std::make_unique<MemoryStore>(std::move(nowMs));
}

}  // namespace services
