// The play scene ("CenaPlay"): the town, the chase camera and riding controls, the networked game
// started from the stored "Mode" (riding alone hosts on the loopback address), every client's
// PlayerSpawner that brings in the chosen bike, and the options panel.
#include "content/DeliveryContent.h"
#include "content/MinimapScreen.h"
#include "content/OnlinePieces.h"
#include "content/PhoneScreen.h"
#include "content/RidingControls.h"
#include "content/RidingLayout.h"
#include "content/RidingScene.h"
#include "content/Scenes.h"
#include "content/WorkshopScreen.h"
#include "content/scenes/AdPlacements.h"
#include "content/scenes/OptionsControls.h"
#include "content/scenes/ShellUi.h"
#include "content/town/TownBuilder.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/economy/CarregarMoto.h"
#include "game/multiplayer/PlayerSpawner.h"
#include "game/multiplayer/RelayConnector.h"
#include "game/player/PrefKeys.h"
#include "game/shell/FecharJogo.h"
#include "game/shell/OpenLink.h"
#include "game/shell/OptionsMenu.h"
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
    // The name given here is the one BuildPlay turns into the spawner's id; the function fills in
    // whatever root object it is handed.
    return Template{"PlayerSpawner", [](GameObject& root) {
                        auto* s = root.AddComponent<game::PlayerSpawner>();
                        // The ids go in in the order of Bikes(), so entry i of `templates` stands
                        // for bike i. Changing the order here would bring in another bike than the
                        // one meant.
                        for (size_t i = 0; i < Bikes().size(); ++i)
                            s->templates.push_back(BikeTemplateId(static_cast<int>(i)));
                    }};
}

// The options: the shared settings rows, then the riding actions in one row; the bike ridden is
// named in the title row. The button that opens them sits under the minimap.
void BuildOptions(Transform* root, Transform* controls) {
    OptionsPanel o = BuildOptionsPanel(root, 1, true);
    Transform* op = o.panel->transform();
    game::OptionsMenu* menu = o.menu;

    auto* chosen = o.panel->gameObject()->AddComponent<game::CarregarMoto>();
    for (size_t i = 0; i < Bikes().size(); ++i) {
        auto* t =
            Label(op, Str("MotoEscolhida", i), "Moto: " + Bikes()[i].name, 24, {1, 1}, {420, 56}, {-30, -12});
        t->alignment = ui::TextAlign::Right;
        t->color = ui::theme::kTextDim;
        chosen->bike.emplace_back(t->gameObject());
    }
    auto* restart = o.panel->gameObject()->AddComponent<game::TrocarCena>();
    auto* site = o.panel->gameObject()->AddComponent<game::OpenLink>();
    site->linkToOpen = "https://moto.example/";
    Ref<GameObject> modal = o.root;
    struct Action {
        const char* name;
        const char* label;
        std::function<void()> click;
        ui::Button::Style style;
    };
    const Action actions[] = {
        {"VoltarAoInicio", "Voltar ao início", On(menu, [](game::OptionsMenu& m) { m.Respawn(0); }),
         ui::Button::Style::Menu},
        {"Reiniciar", "Reiniciar", On(restart, [](game::TrocarCena& t) { t.SwitchScene(); }),
         ui::Button::Style::Menu},
        {"Menu", "Menu", On(chosen, [](game::CarregarMoto& c) { c.MENU(); }), ui::Button::Style::Secondary},
        {"Site", "Página do jogo", On(site, [](game::OpenLink& l) { l.OpenTheLink(); }),
         ui::Button::Style::Secondary},
        {"FecharOpcoes", "Continuar",
         [modal] {
             if (modal) modal->SetActive(false);
         },
         ui::Button::Style::Menu},
    };
    const float left = 30, gap = 12, count = 5;
    const float w = (kOptionsWidth - 2 * left - gap * (count - 1)) / count;
    for (int i = 0; i < 5; ++i) {
        const Action& a = actions[i];
        ui::Button* b = Btn(op, a.name, a.label, {0, 1}, {w, kOptionsRowHeight},
                            {left + i * (w + gap), o.nextRowTop}, a.click, a.style);
        b->label()->fontSize = 22;
        b->label()->wrap = true;
        b->label()->rectTransform()->Stretch(8, 4, 8, 4);
    }
    const ridinglayout::Slot& at = ridinglayout::kOptions;
    Btn(controls, "Opcoes", "OPÇÕES", at.anchor, at.size, at.position, [modal] {
        if (modal) modal->SetActive(!modal->activeSelf());
    });
    o.root->SetActive(false);
}

}  // namespace

void BuildPlay() {
    BuildSunAndSky();
    constexpr float kMapMetresPerPixel = 1;  // the minimap's picture
    auto town = TownBuilder::BuildFromFile(TownData::DefaultPath(), kMapMetresPerPixel);
    BuildChaseCamera();
    GameObject* controls = BuildRidingControls();
    if (town) BuildMinimap(town->map);
    if (!town)
        game::ErrorNotice::Post(
            "Os dados da cidade (town.json) estão faltando ou danificados, então não há cidade "
            "para andar. Reinstale o jogo para recuperá-los.");
    if (Bikes().empty())
        game::ErrorNotice::Post(
            "Os dados das motos (pasta bikes) estão faltando ou danificados, então não há moto "
            "para pilotar. Reinstale o jogo para recuperá-los.");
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
    Transform* safeRoot = ui::CreateSafeArea(overlay);
    BuildNamePlates();
    // The chat on a canvas of its own, under the overlay's panels and the connecting screen; the
    // banner keeps clear of it. Chat is between players online: where no online game can start
    // (the browser) there is no panel, and riding alone it is hidden.
    if (game::RelayConnector::onlineAvailable) {
        ui::Canvas* chatCanvas = ui::CreateCanvas(kChatCanvas);
        chatCanvas->sortingOrder = 5;
        GameObject* chat = BuildChatPanel(ui::CreateSafeArea(chatCanvas));
        if (PlayerPrefs::GetInt(game::prefkeys::kMode, 0) == 2)
            chat->transform()->parent()->gameObject()->SetActive(false);
    }
    auto* loading = ui::CreateImage(root, "Conectando", {0.05f, 0.07f, 0.12f, 0.92f});
    loading->rectTransform()->Stretch();
    loading->gameObject()->tag = "LoadingScreen";
    Label(loading->transform(), "ConectandoTexto", "Conectando...", 40, {0.5f, 0.5f}, {600, 60});

    GameObject* connectorObj = GameObject::Create("RelayConnector");
    auto* connector = connectorObj->AddComponent<game::RelayConnector>();
    connector->loadingScreen = loading->gameObject();
    connector->localPort = game::RelayConnector::LocalPortFromEnvironment(connector->localPort);

    // The local game starts before the first frame; online starts show the overlay while they connect.
    loading->gameObject()->SetActive(false);

    // Under the signal buttons, clear of the minimap and the trick choices.
    SaveWarningStrip(safeRoot, {0.5f, 1}, {408, 72}, {0, -124});
    BuildOptions(root, safeRoot);
    ErrorNoticePanel(root);

    // The workshop at the town's spot; the minimap and the options button give way to it.
    std::vector<GameObject*> hidden;
    for (const char* name : {minimapparts::kCanvas, "Opcoes"})
        if (GameObject* o = GameObject::Find(name)) hidden.push_back(o);
    if (town) BuildWorkshop(controls, hidden);
    AddPlayAds();
}

}  // namespace content
