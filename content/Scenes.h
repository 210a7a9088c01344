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

// The game's scenes: the launch scene (the game starts here), the menu and the play scene.
inline constexpr int kLaunchIndex = 0;
inline constexpr const char* kLaunchName = "Launch";
inline constexpr int kMenuIndex = 1;
inline constexpr const char* kMenuName = "Menu";
inline constexpr int kPlayIndex = 2;
inline constexpr const char* kPlayName = "CenaPlay";

// Development scenes, reached by name.
inline constexpr int kTownTestIndex = 9;
inline constexpr const char* kTownTestName = "TownTest";
inline constexpr int kTestTrackIndex = 10;
inline constexpr const char* kTestTrackName = "TestTrack";
inline constexpr int kNightTrackIndex = 11;  // the test track at night, for looking at lamps
inline constexpr const char* kNightTrackName = "NightTrack";
inline constexpr int kOficinaTestIndex =
    12;  // the town with the bike at the workshop, a customised bike beside it
inline constexpr const char* kOficinaTestName = "OficinaTest";

void RegisterScenes(engine::Engine& e);

// The garage's bikes in garage order, loaded once from the data folder.
const std::vector<BikeData>& Bikes();
// Template id of the bike at a garage position.
uint32_t BikeTemplateId(int bikeIndex);
// Registers every bike's template with a network manager.
void RegisterBikeTemplates(net::NetworkManager& manager);

}  // namespace content
