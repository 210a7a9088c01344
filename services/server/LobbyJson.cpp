/*
 * Turns lobby and allocation records into JSON and back. The Lua scripts of the Redis store read
 * id, hostId, players, maxPlayers and lastUpdated from the stored lobby by these names, so a
 * rename has to be made in the writer, the reader and the scripts together. Reading a missing
 * field through at(), or a value of the wrong type, throws, and the caller has to catch it.
 */
#include "services/server/LobbyJson.h"

namespace services {

using nlohmann::json;

json LobbyToStored(const LobbyRecord& l) {
    json data = json::object();
    for (const auto& [k, f] : l.data) data[k] = {{"value", f.value}, {"member", f.memberOnly}};
    return {{"id", l.id},
            {"name", l.name},
            {"hostId", l.hostId},
            {"maxPlayers", l.maxPlayers},
            {"isPrivate", l.isPrivate},
            {"created", l.createdMs},
            {"lastUpdated", l.lastUpdatedMs},
            {"players", l.players},
            {"data", data},
            {"key", l.key}};
}

LobbyRecord LobbyFromStored(const json& j) {
    LobbyRecord l;
    l.id = j.at("id").get<std::string>();
    l.name = j.at("name").get<std::string>();
    l.hostId = j.at("hostId").get<std::string>();
    l.maxPlayers = j.at("maxPlayers").get<int>();
    l.isPrivate = j.at("isPrivate").get<bool>();
    // Lua's JSON encoder writes numbers as doubles.
    l.createdMs = static_cast<int64_t>(j.at("created").get<double>());
    l.lastUpdatedMs = static_cast<int64_t>(j.at("lastUpdated").get<double>());
    // Lua's encoder writes an empty table as {}, so an empty list can come back as an object; the
    // record then keeps its own empty list.
    if (j.at("players").is_array()) l.players = j.at("players").get<std::vector<std::string>>();
    if (j.at("data").is_object())
        for (const auto& [k, v] : j.at("data").items())
            l.data[k] = {v.at("value").get<std::string>(), v.at("member").get<bool>()};
    // Unlike the fields above, the key may be missing: value() then gives a default instead of
    // throwing.
    l.key = j.value("key", "");
    return l;
}

json AllocationToStored(const AllocationRecord& a) {
    return {{"id", a.id},
            {"key", a.key},
            {"authKey", a.authKey},
            {"ownerId", a.ownerId},
            {"region", a.region},
            {"relayHost", a.relayHost},
            {"relayPort", a.relayPort},
            {"maxConnections", a.maxConnections},
            {"created", a.createdMs}};
}

AllocationRecord AllocationFromStored(const json& j) {
    AllocationRecord a;
    a.id = j.at("id").get<std::string>();
    a.key = j.at("key").get<std::string>();
    a.authKey = j.at("authKey").get<std::string>();
    a.ownerId = j.at("ownerId").get<std::string>();
    a.region = j.at("region").get<std::string>();
    a.relayHost = j.at("relayHost").get<std::string>();
    a.relayPort = j.at("relayPort").get<uint16_t>();
    a.maxConnections = j.at("maxConnections").get<int>();
    // Reading a double accepts whole and floating forms alike, and times in ms stay far below
    // 2^53, so nothing is rounded.
    a.createdMs = static_cast<int64_t>(j.at("created").get<double>());
    return a;
}

}  // namespace services
