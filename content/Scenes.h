#pragma once
// Every scene of the game, registered with an engine by build index and name.
#include <vector>

#include "content/BikeData.h"

namespace engine {
class Engine;
}
namespace net {
class NetworkManager;
}

namespace content {

// Development scenes, reached by name. Until the launch scene exists the game starts in the lowest
// registered one: the town.
inline constexpr int kTownTestIndex = 9;
inline constexpr const char* kTownTestName = "TownTest";
inline constexpr int kTestTrackIndex = 10;
inline constexpr const char* kTestTrackName = "TestTrack";
inline constexpr int kNightTrackIndex = 11;  // the test track at night, for looking at lamps
inline constexpr const char* kNightTrackName = "NightTrack";

void RegisterScenes(engine::Engine& e);

// The garage's bikes in garage order, loaded once from the data folder.
const std::vector<BikeData>& Bikes();
// Template id of the bike at a garage position.
uint32_t BikeTemplateId(int bikeIndex);
// Registers every bike's template with a network manager.
void RegisterBikeTemplates(net::NetworkManager& manager);

}  // namespace content
