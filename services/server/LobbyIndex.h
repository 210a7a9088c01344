#pragma once
// Lobbies kept in the order queries walk them most (newest first), with an index of who is in
// which lobby. Not locked: its owner (the in-memory store, or the Redis store's local copy) is.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/server/Store.h"

namespace services {

class LobbyIndex {
public:
    // Inserts the lobby, or replaces the one with its id.
    void Put(const LobbyRecord& lobby);
    bool Erase(const std::string& id);
    // Null when there is none. Callers may change anything but its id, creation time and players
    // in place; a change of players goes through Put.
    LobbyRecord* Find(const std::string& id);
    // Newest first (creation time descending, then id ascending), from just after `after`.
    void Visit(const LobbyCursor* after, const std::function<bool(const LobbyRecord&)>& visit) const;
    std::vector<std::string> LobbiesOf(const std::string& player) const;
    // Erases every lobby for which `stale` is true; returns how many.
    int EraseIf(const std::function<bool(const LobbyRecord&)>& stale);
    size_t size() const { return byTime_.size(); }
    void Clear();

private:
    struct Key {
        int64_t createdMs;
        std::string id;
    };
    struct Newer {
        bool operator()(const Key& a, const Key& b) const {
            return a.createdMs != b.createdMs ? a.createdMs > b.createdMs : a.id < b.id;
        }
    };
    void Unlink(const LobbyRecord& lobby);

    std::map<Key, LobbyRecord, Newer> byTime_;
    std::unordered_map<std::string, int64_t> createdOf_;                // id -> creation time (ms)
    std::unordered_map<std::string, std::set<std::string>> lobbiesOf_;  // player -> lobby ids
};

}  // namespace services
