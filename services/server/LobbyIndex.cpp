/*
 * Keeps lobbies in three maps that have to change together: byTime_ holds the records in listing
 * order, createdOf_ gives the creation time that completes a record's key, and lobbiesOf_ lists
 * the lobbies of a player. A lookup by id goes through createdOf_ to byTime_. Put, Erase and
 * EraseIf call Unlink while the old record still exists, because its player list tells which
 * entries to remove.
 */
#include "services/server/LobbyIndex.h"

namespace services {

// A player whose last lobby goes loses the whole entry, so lobbiesOf_ does not keep empty sets.
void LobbyIndex::Unlink(const LobbyRecord& lobby) {
    for (const auto& p : lobby.players) {
        auto it = lobbiesOf_.find(p);
        if (it == lobbiesOf_.end()) continue;
        it->second.erase(lobby.id);
        if (it->second.empty()) lobbiesOf_.erase(it);
    }
}

void LobbyIndex::Put(const LobbyRecord& lobby) {
    auto c = createdOf_.find(lobby.id);
    if (c != createdOf_.end()) {
        // The old key uses the stored creation time, so a replacement with another time leaves no
        // second record behind.
        auto old = byTime_.find(Key{c->second, lobby.id});
        if (old != byTime_.end()) {
            Unlink(old->second);
            byTime_.erase(old);
        }
    }
    createdOf_[lobby.id] = lobby.createdMs;
    byTime_[Key{lobby.createdMs, lobby.id}] = lobby;
    for (const auto& p : lobby.players) lobbiesOf_[p].insert(lobby.id);
}

bool LobbyIndex::Erase(const std::string& id) {
    auto c = createdOf_.find(id);
    if (c == createdOf_.end()) return false;
    auto it = byTime_.find(Key{c->second, id});
    if (it != byTime_.end()) {
        Unlink(it->second);
        byTime_.erase(it);
    }
    createdOf_.erase(c);
    return true;
}

LobbyRecord* LobbyIndex::Find(const std::string& id) {
    auto c = createdOf_.find(id);
    if (c == createdOf_.end()) return nullptr;
    auto it = byTime_.find(Key{c->second, id});
    return it == byTime_.end() ? nullptr : &it->second;
}

void LobbyIndex::Visit(const LobbyCursor* after, const std::function<bool(const LobbyRecord&)>& visit) const {
    // No lobby has to exist at the cursor: with keys (200,b), (100,a), (100,c) and cursor (100,b),
    // the walk goes on at (100,c).
    auto it = after ? byTime_.upper_bound(Key{after->createdMs, after->id}) : byTime_.begin();
    for (; it != byTime_.end(); ++it)
        if (!visit(it->second)) return;
}

std::vector<std::string> LobbyIndex::LobbiesOf(const std::string& player) const {
    auto it = lobbiesOf_.find(player);
    if (it == lobbiesOf_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

int LobbyIndex::EraseIf(const std::function<bool(const LobbyRecord&)>& stale) {
    int n = 0;
    for (auto it = byTime_.begin(); it != byTime_.end();) {
        if (stale(it->second)) {
            Unlink(it->second);
            createdOf_.erase(it->first.id);
            it = byTime_.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

void LobbyIndex::Clear() {
    byTime_.clear();
    createdOf_.clear();
    lobbiesOf_.clear();
}

}  // namespace services
