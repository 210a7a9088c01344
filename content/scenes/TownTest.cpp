// The development town: the town of the data file, sun and fog, the chase camera, the riding
// controls, the minimap and the bike stored under "IdBike" as the local player's networked object.
#include "content/MinimapScreen.h"
#include "content/RidingScene.h"
#include "content/Scenes.h"
#include "content/WorkshopScreen.h"
#include "content/town/TownBuilder.h"

using namespace engine;

namespace content {
namespace {
constexpr float kMapMetresPerPixel = 1;  // the minimap's picture
}  // namespace

void BuildTownTest() {
    BuildSunAndSky();
    // A refused data file leaves the scene without a town (the log says why); the bike then
    // falls, which is what a developer should see.
    auto town = TownBuilder::BuildFromFile(TownData::DefaultPath(), kMapMetresPerPixel);
    BuildChaseCamera();
    BuildLocalRide();
    if (town) {
        BuildMinimap(town->map);
        BuildWorkshop(GameObject::Find("RidingControls"), {GameObject::Find(minimapparts::kCanvas)});
        // The town's edge walls keep bikes in; the box catches whatever gets past them.
        const TownRect& w = town->map.world;
        Bounds world;
        world.SetMinMax({w.x0 - 40, -30, w.z0 - 40}, {w.x1 + 40, 400, w.z1 + 40});
        AddWorldBounds(world);
    }
}

}  // namespace content
