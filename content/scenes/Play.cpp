// The play scene ("CenaPlay"): the town, the chase camera and riding controls, the networked game
// started from the stored "Mode" (riding alone hosts on the loopback address), every client's
// PlayerSpawner that brings in the chosen bike, and the options panel.
#include "content/DeliveryContent.h"
#include "content/MinimapScreen.h"
#include "content/PhoneScreen.h"
#include "content/RidingControls.h"
#include "content/RidingScene.h"
#include "content/Scenes.h"
#include "content/WorkshopScreen.h"
#include "content/scenes/AdPlacements.h"
#include "content/scenes/OptionsControls.h"
#include "content/scenes/ShellUi.h"
#include "content/town/TownBuilder.h"
#include "engine/physics/Physics.h"
#include "game/economy/CarregarMoto.h"
#include "game/multiplayer/PlayerSpawner.h"
#include "game/multiplayer/RelayConnector.h"
#include "game/shell/FecharJogo.h"
#include "game/shell/OpenLink.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/TrocaDeCenaNew.h"
#include "game/shell/TrocarCena.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransport.h"

using namespace engine;
using namespace content::shellui;

namespace content {
namespace {

// Every client's first player object: it asks the server for the chosen bike.
Template SpawnerTemplate() {
    return Template{"PlayerSpawner", [](GameObject& root) {
                        auto* s = root.AddComponent<game::PlayerSpawner>();
                        for (size_t i = 0; i < Bikes().size(); ++i)
                            s->templates.push_back(BikeTemplateId(static_cast<int>(i)));
                    }};
}

void BuildOptions(Transform* root) {
    ui::Image* options = Panel(root, "PainelOpcoes", {0.5f, 0.5f}, {760, 700});
    Transform* op = options->transform();
    Label(op, "OpcoesTitulo", "Opções", 40, {0.5f, 1}, {700, 56}, {0, -25})->bold = true;
    game::OptionsMenu* menu = AddOptionsMenu(*options->gameObject());

    Label(op, "VolumeTitulo", "Volume", 26, {0.5f, 1}, {700, 36}, {0, -90});
    VolumeSlider(op, menu)->rectTransform()->Place({0.5f, 1}, {520, 36}, {0, -130});
    Label(op, "QualidadeTitulo", "Gráficos", 26, {0.5f, 1}, {700, 36}, {0, -180});
    QualityButtons(op, menu, {160, 52}, 180, -220);
    Label(op, "SombrasTitulo", "Sombras", 26, {0.5f, 1}, {340, 36}, {-180, -285});
    Btn(op, "SombrasSim", "Ligadas", {0.5f, 1}, {160, 52}, {-265, -325},
        On(menu, [](game::OptionsMenu& m) { m.SetShadows(true); }));
    Btn(op, "SombrasNao", "Desligadas", {0.5f, 1}, {160, 52}, {-95, -325},
        On(menu, [](game::OptionsMenu& m) { m.SetShadows(false); }), ui::Button::Style::Secondary);
    Label(op, "ControlesTitulo", "Controles", 26, {0.5f, 1}, {340, 36}, {180, -285});
    Btn(op, "ModoJoystick", "Joystick", {0.5f, 1}, {160, 52}, {95, -325},
        On(menu, [](game::OptionsMenu& m) { m.SetMode(true); }));
    Btn(op, "ModoSetas", "Setas", {0.5f, 1}, {160, 52}, {265, -325},
        On(menu, [](game::OptionsMenu& m) { m.SetMode(false); }), ui::Button::Style::Secondary);
    Label(op, "DistanciaTitulo", "Distância de visão", 26, {0.5f, 1}, {700, 36}, {0, -390});
    RenderDistanceSlider(op)->rectTransform()->Place({0.5f, 1}, {520, 36}, {0, -430});

    // The chosen bike, by name.
    auto* chosen = options->gameObject()->AddComponent<game::CarregarMoto>();
    for (size_t i = 0; i < Bikes().size(); ++i) {
        auto* t = Label(op, Str("MotoEscolhida", i), "Moto: " + Bikes()[i].name, 24, {0.5f, 1}, {700, 34},
                        {0, -480});
        t->color = ui::theme::kTextDim;
        chosen->bike.emplace_back(t->gameObject());
    }
    Btn(op, "VoltarAoInicio", "Voltar ao início", {0.5f, 0}, {250, 56}, {-245, 90},
        On(menu, [](game::OptionsMenu& m) { m.Respawn(0); }));
    auto* restart = options->gameObject()->AddComponent<game::TrocarCena>();
    Btn(op, "Reiniciar", "Reiniciar", {0.5f, 0}, {200, 56}, {0, 90},
        On(restart, [](game::TrocarCena& t) { t.SwitchScene(); }));
    Btn(op, "Menu", "Menu", {0.5f, 0}, {200, 56}, {250, 90},
        On(chosen, [](game::CarregarMoto& c) { c.MENU(); }), ui::Button::Style::Secondary);
    auto* site = options->gameObject()->AddComponent<game::OpenLink>();
    site->linkToOpen = "https://moto.example/";
    Btn(op, "Site", "Página do jogo", {0.5f, 0}, {250, 50}, {-245, 20},
        On(site, [](game::OpenLink& l) { l.OpenTheLink(); }), ui::Button::Style::Secondary);
    Btn(op, "FecharOpcoes", "Continuar", {0.5f, 0}, {200, 56}, {250, 20},
        [o = Ref<GameObject>(options->gameObject())] {
            if (o) o->SetActive(false);
        });
    // Under the minimap, in the top-left corner.
    Btn(root, "Opcoes", "OPÇÕES", {0, 1}, {170, 56}, {20, -296}, [o = Ref<GameObject>(options->gameObject())] {
        if (o) o->SetActive(!o->activeSelf());
    });
    options->gameObject()->SetActive(false);
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The browser has no UDP: the online game needs the installed game.
constexpr const char* kOnlineUnavailableText =
    "Por enquanto, o jogo online só funciona no jogo instalado no computador. No navegador, jogue sozinho.";
#else
constexpr const char* kOnlineUnavailableText = "O jogo online ainda não está disponível nesta versão.";
#endif

void BuildPlay() {
    BuildSunAndSky();
    constexpr float kMapMetresPerPixel = 1;  // the minimap's picture
    auto town = TownBuilder::BuildFromFile(TownData::DefaultPath(), kMapMetresPerPixel);
    BuildChaseCamera();
    GameObject* controls = BuildRidingControls();
    if (town) BuildMinimap(town->map);
    if (town) {
        // The town's edge walls keep bikes in; the box catches whatever gets past them.
        const TownRect& w = town->map.world;
        Bounds world;
        world.SetMinMax({w.x0 - 40, -30, w.z0 - 40}, {w.x1 + 40, 400, w.z1 + 40});
        AddWorldBounds(world);
    }
    BuildDeliveries(town ? town->root : nullptr);
    BuildPhone();
    controls->AddComponent<game::FecharJogo>();
    // The town's colliders (its mesh's search tree above all, tens of milliseconds) are built now,
    // while the scene loads, not in the first physics step or ray of the ride.
    Physics::SyncTransforms();

    // The networking layer: the manager and its transport on the object the connector looks for.
    GameObject* network = GameObject::Create("Network");
    network->tag = game::RelayConnector::kNetworkTag;
    network->AddComponent<net::NetworkTransport>();
    auto* manager = network->AddComponent<net::NetworkManager>();
    manager->dontDestroy = false;
    RegisterBikeTemplates(*manager);
    const uint32_t spawnerId = net::NetworkManager::TemplateId("PlayerSpawner");
    manager->RegisterTemplate(spawnerId, SpawnerTemplate());
    manager->playerTemplateId = spawnerId;
    manager->playerObjectDestroyWithScene = true;

    ui::Canvas* overlay = ui::CreateCanvas("PlayOverlay");
    overlay->sortingOrder = 10;
    Transform* root = overlay->transform();
    auto* loading = ui::CreateImage(root, "Conectando", {0.05f, 0.07f, 0.12f, 0.92f});
    loading->rectTransform()->Stretch();
    loading->gameObject()->tag = "LoadingScreen";
    Label(loading->transform(), "ConectandoTexto", "Conectando...", 40, {0.5f, 0.5f}, {600, 60});

    GameObject* connectorObj = GameObject::Create("RelayConnector");
    auto* connector = connectorObj->AddComponent<game::RelayConnector>();
    connector->loadingScreen = loading->gameObject();
    connector->localPort = game::RelayConnector::LocalPortFromEnvironment(connector->localPort);

    // Online games need services this build does not have: say so and offer the local ride.
    ui::Image* offline = Panel(root, "SemJogoOnline", {0.5f, 0.5f}, {720, 260});
    auto* text = Label(offline->transform(), "SemJogoOnlineTexto", kOnlineUnavailableText, 28, {0.5f, 1},
                       {660, 90}, {0, -40});
    text->wrap = true;
    auto* switcher = offline->gameObject()->AddComponent<game::TrocaDeCenaNew>();
    Btn(offline->transform(), "JogarSozinho", "Jogar sozinho", {0.5f, 0}, {280, 70}, {0, 40},
        On(switcher, [](game::TrocaDeCenaNew& s) { s.TrocarDeCena(game::TrocarCena::kPlaySceneName); }));
    offline->gameObject()->SetActive(false);
    connector->onlineUnavailable = offline->gameObject();
    // The local game starts before the first frame; the overlay is for connections that take time.
    loading->gameObject()->SetActive(false);

    SaveWarningStrip(root);
    BuildOptions(root);

    // The workshop at the town's spot; the minimap and the options button give way to it.
    std::vector<GameObject*> hidden;
    for (const char* name : {minimapparts::kCanvas, "Opcoes"})
        if (GameObject* o = GameObject::Find(name)) hidden.push_back(o);
    if (town) BuildWorkshop(controls, hidden);
    AddPlayAds();
}

}  // namespace content
