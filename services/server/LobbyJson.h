#pragma once
// The stored form of lobby and allocation records (JSON), shared by the Redis store and tools.
#include <nlohmann/json.hpp>

#include "services/server/Store.h"

namespace services {

nlohmann::json LobbyToStored(const LobbyRecord& l);
LobbyRecord LobbyFromStored(const nlohmann::json& j);
nlohmann::json AllocationToStored(const AllocationRecord& a);
AllocationRecord AllocationFromStored(const nlohmann::json& j);

}  // namespace services
