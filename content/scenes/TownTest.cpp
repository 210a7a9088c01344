// The development town: the town of the data file, sun and fog, the follow camera, the riding
// controls and the bike stored under "IdBike" as the local player's networked object.
#include "content/RidingScene.h"
#include "content/Scenes.h"
#include "content/town/TownBuilder.h"

using namespace engine;

namespace content {

void BuildTownTest() {
    BuildSunAndSky();
    // A refused data file leaves the scene without a town (the log says why); the bike then
    // falls, which is what a developer should see.
    TownBuilder::BuildFromFile(TownData::DefaultPath());
    BuildChaseCamera();
    BuildLocalRide();
}

}  // namespace content
