/*
 * Assembles the parts of a riding scene as game objects with components, then leaves the running
 * of them to those components. The builders pass nothing to one another; what they make is found
 * through the scene, the current render settings or the camera's tag. For the local ride, control
 * runs from the stored bike number, through a check against the loaded bikes, to the template id
 * given to the network manager.
 */
#include "content/RidingScene.h"

#include "content/BikeCamera.h"
#include "content/RidingControls.h"
#include "content/Scenes.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/camera/MotoCamera.h"
#include "game/camera/MotoPerfectMouseLook.h"
#include "game/camera/MotoTPSCamSwitch.h"
#include "game/map/WorldBounds.h"
#include "game/player/PrefKeys.h"
#include "game/shell/LocalGame.h"
#include "game/shell/PlayerSettings.h"
#include "net/NetworkManager.h"
#include "net/NetworkTransport.h"

using namespace engine;

namespace content {
namespace {
// The chase camera for a bike of about 2 m with its rider (m).
constexpr float kChaseDistance = 4.6f;
constexpr float kChaseHeight = 1.7f;
constexpr float kChaseLookAtHeight = 1.1f;
constexpr float kChasePitchKeep = 0.45f;  // share of a wheelie's pitch the chase view follows
}  // namespace

// Makes a new material on each call, even for a name used before; a caller that wants several
// objects to share one must keep the returned pointer.
std::shared_ptr<Material> Surface(const char* name, Color c, float gloss) {
    auto m = std::make_shared<Material>(name);
    m->setColor(c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

void BuildSunAndSky() {
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->setRotation(Quaternion::Euler(50, -30, 0));
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;
    RenderSettings::current().fog = true;
    RenderSettings::current().fogStartDistance = 150;
    RenderSettings::current().fogEndDistance = 900;
}

void BuildChaseCamera() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPositionAndRotation({0, 2.2f, -5.5f}, Quaternion::Euler(10, 0, 0));
    // Read from the stored settings once, while the scene is built; nothing here follows a later
    // change.
    cam->AddComponent<Camera>()->farClipPlane = game::PlayerSettings::StoredRenderDistance();
    // Who is watched first, then the chase, then the look-around that turns the chase's view.
    cam->AddComponent<game::MotoTPSCamSwitch>();
    auto* chase = cam->AddComponent<game::MotoCamera>();
    chase->distance = kChaseDistance;
    chase->height = kChaseHeight;
    chase->lookAtHeight = kChaseLookAtHeight;
    chase->pitchKeep = kChasePitchKeep;
    cam->AddComponent<game::MotoPerfectMouseLook>()->autoRotate = true;
}

void BuildLocalRide() {
    BuildRidingControls();
    GameObject* network = GameObject::Create("Network");
    network->AddComponent<net::NetworkTransport>();
    auto* manager = network->AddComponent<net::NetworkManager>();
    manager->dontDestroy = false;
    RegisterBikeTemplates(*manager);
    // With nothing stored this is bike 0. With 5 bikes loaded, a stored 7 is logged and replaced
    // by 0 for this ride, and the preference itself stays 7. With no bikes loaded the number is
    // left as it is, since BikeTemplateId gives 0 for any index then.
    int bike = PlayerPrefs::GetInt(game::prefkeys::kIdBike, 0);
    if (Bikes().empty()) {
        Debug::LogError("No bike data was found: there is no bike to ride");
    } else if (bike < 0 || bike >= static_cast<int>(Bikes().size())) {
        Debug::LogError(Str("IdBike ", bike, " is not a bike of the garage; riding bike 0"));
        bike = 0;
    }
    manager->playerTemplateId = BikeTemplateId(bike);
    manager->playerObjectDestroyWithScene = true;
    // Added last, when the manager already has its templates and the player's template id.
    network->AddComponent<game::LocalGame>()->port = 0;
}

void AddWorldBounds(const Bounds& box) {
    ui::Canvas* canvas = ui::CreateCanvas("WorldNotice");
    GameObject* go = GameObject::Create("WorldBounds");
    auto* bounds = go->AddComponent<game::WorldBounds>();
    bounds->box = box;
    ui::Text* notice = ui::CreateText(canvas->transform(), "AvisoLimite", "", 30);
    // The position counts from the screen's middle, so the line sits 120 units above it. On the
    // narrowest layout, 960 units wide, 900 leaves 30 on each side.
    notice->rectTransform()->Place({0.5f, 0.5f}, {900, 60}, {0, 120});
    notice->bold = true;
    notice->color = {1, 0.85f, 0.35f, 1};
    bounds->notice = notice;
}

}  // namespace content
