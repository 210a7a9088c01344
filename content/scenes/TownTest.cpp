// The development town: the town of the data file, sun and fog, the follow camera, the riding
// controls and the bike stored under "IdBike" as the local player's networked object.
#include "content/BikeFactory.h"
#include "content/RidingControls.h"
#include "content/Scenes.h"
#include "content/town/TownBuilder.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "game/camera/FollowCamera.h"
#include "game/shell/LocalGame.h"
#include "net/NetworkManager.h"
#include "net/NetworkTransport.h"

using namespace engine;

namespace content {

void BuildTownTest() {
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->setRotation(Quaternion::Euler(50, -30, 0));
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;
    RenderSettings::current().fog = true;
    RenderSettings::current().fogStartDistance = 150;
    RenderSettings::current().fogEndDistance = 900;

    // A refused data file leaves the scene without a town (the log says why); the bike then
    // falls, which is what a developer should see.
    TownBuilder::BuildFromFile(TownData::DefaultPath());

    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPositionAndRotation({0, 2.2f, -5.5f}, Quaternion::Euler(10, 0, 0));
    cam->AddComponent<Camera>()->farClipPlane = PlayerPrefs::GetFloat("RenderDistance", 1000);
    cam->AddComponent<game::FollowCamera>();

    BuildRidingControls();

    GameObject* network = GameObject::Create("Network");
    network->AddComponent<net::NetworkTransport>();
    auto* manager = network->AddComponent<net::NetworkManager>();
    manager->dontDestroy = false;
    RegisterBikeTemplates(*manager);
    int bike = PlayerPrefs::GetInt("IdBike", 0);
    if (bike < 0 || bike >= static_cast<int>(Bikes().size())) {
        Debug::LogError(Str("IdBike ", bike, " is not a bike of the garage; riding bike 0"));
        bike = 0;
    }
    manager->playerTemplateId = BikeTemplateId(bike);
    manager->playerObjectDestroyWithScene = true;
    auto* local = network->AddComponent<game::LocalGame>();
    local->port = 0;  // any free port
}

}  // namespace content
