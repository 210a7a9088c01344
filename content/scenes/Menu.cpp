// The menu scene: the garage with a turning display of each bike, unlock panels for the locked
// ones, the money label, the name entry, the once-per-run welcome panel, a random tip and an
// options page. The left column is kept free for the online page and the workshop.
#include <cstdlib>

#include "content/BikeDisplay.h"
#include "content/RidingScene.h"
#include "content/scenes/AdPlacements.h"
#include "content/Scenes.h"
#include "content/scenes/OptionsControls.h"
#include "content/scenes/ShellUi.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/camera/RotateInYAxis.h"
#include "game/economy/GarageLabel.h"
#include "game/economy/Link.h"
#include "game/economy/SelectMoto.h"
#include "game/economy/updateMoneyText.h"
#include "game/multiplayer/NameSelect.h"
#include "game/shell/FecharJogo.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/PanelInicial.h"
#include "game/shell/PlayerSettings.h"
#include "game/shell/ScreensRandomizer.h"
#include "game/ui/BestWheelieLabel.h"

using namespace engine;
using namespace content::shellui;

namespace content {
namespace {

// The web page the unlock buttons open: MOTO_UNLOCK_URL when set, else the game's own page.
std::string UnlockUrl() {
    // An empty variable counts as unset. The result is returned as a string of its own, so it does
    // not depend on the environment staying unchanged.
    const char* env = std::getenv("MOTO_UNLOCK_URL");
    return env && *env ? env : "https://moto.example/desbloquear";
}

// Adds a box with a mesh and a material but no collider. The box is centred on `pos`, so the
// floor, 0.1 thick at y -0.05, has its top at y 0, and the wall, 6 high at y 3, stands on it.
GameObject* Block(const char* name, Vector3 pos, Vector3 size, Color c) {
    GameObject* go = GameObject::Create(name);
    go->transform()->setPosition(pos);
    go->AddComponent<MeshFilter>()->setSharedMesh(Primitives::Box(size));
    go->AddComponent<MeshRenderer>()->setSharedMaterial(Surface(name, c, 0.3f));
    return go;
}

void BuildShowroom() {
    BuildSunAndSky();
    Block("Piso", {0, -0.05f, 0}, {30, 0.1f, 30}, {0.2f, 0.21f, 0.24f});
    GameObject* platform = GameObject::Create("Plataforma");
    // Centred at half its height of 0.06, the platform rests on the floor and its top is at y
    // 0.06. BuildMenu places the bikes at that same height, so change the two together.
    platform->transform()->setPosition({0, 0.03f, 0});
    platform->AddComponent<MeshFilter>()->setSharedMesh(Primitives::Cylinder(1.3f, 0.06f, 48));
    platform->AddComponent<MeshRenderer>()->setSharedMaterial(
        Surface("Plataforma", {0.85f, 0.45f, 0.1f}, 0.3f));
    Block("Parede", {0, 3, 5}, {30, 6, 0.2f}, {0.3f, 0.33f, 0.4f});
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPositionAndRotation({0, 1.8f, -5.6f}, Quaternion::identity());
    // Replaces the identity rotation set just before. From 1.8 up and 5.6 back to a point 0.35
    // above the floor, the view tilts down by about 14.5 degrees.
    cam->transform()->LookAt(Vector3(0, 0.35f, 0));
    auto* c = cam->AddComponent<Camera>();
    c->fieldOfView = 45;
    // Read from the stored setting when the scene is built, so the showroom starts with the
    // distance the player last chose.
    c->farClipPlane = game::PlayerSettings::StoredRenderDistance();
}

}  // namespace

void BuildMenu() {
    BuildShowroom();
    GameObject* logic = GameObject::Create("Menu");
    logic->AddComponent<game::FecharJogo>();

    ui::Canvas* canvas = ui::CreateCanvas("MenuCanvas");
    Transform* screen = canvas->transform();
    Transform* root = ui::CreateSafeArea(canvas);
    // Under the title, between the name panel and the unlock panel.
    SaveWarningStrip(root, {0.5f, 1}, {250, 104}, {0, -88}, 18);

    // Laid out on the narrowest screen, 4:3 (960 x 720 units), with groups pinned to corners and
    // edges: the name panel top left, the title top middle, money, options and quit top right with
    // the unlock panel under them, the tip bottom left, the garage's arrows, select and play along
    // the bottom. Every button is at least 96 units tall (about 9 mm on a phone).
    Label(root, "Garagem", "GARAGEM", 48, {0.5f, 1}, {260, 64}, {0, -16})->bold = true;
    auto* money = Label(root, "Dinheiro", "R$ 0", 34, {1, 1}, {300, 56}, {-16, -16});
    money->alignment = ui::TextAlign::Right;
    money->gameObject()->AddComponent<game::updateMoneyText>()->moneyText = money;

    // The garage: one turning display per bike on the platform, and the unlock panels.
    auto* garage = logic->AddComponent<game::SelectMoto>();
    if (Bikes().empty())
        game::ErrorNotice::Post(
            "Os dados das motos (pasta bikes) estão faltando ou danificados, então a garagem "
            "está vazia. Reinstale o jogo para recuperá-los.");
    GameObject* showcase = GameObject::Create("Vitrine");
    const auto& bikes = Bikes();
    const std::string url = UnlockUrl();
    std::vector<std::string> names;
    for (size_t i = 0; i < bikes.size(); ++i) {
        GameObject* d = BuildBikeDisplay(bikes[i], showcase->transform());
        d->transform()->setLocalPosition({0, 0.06f, 0});
        auto* turn = d->AddComponent<game::RotateInYAxis>();
        turn->rotationsPerSecond = 3;
        turn->angle = 110;  // start side-on to the camera
        d->SetActive(false);
        game::Bike b;
        b.bikeObj = d;
        // The sport bike and the police bike have to be unlocked, each with its own panel.
        b.needToUnlock = bikes[i].style == "sport" || bikes[i].style == "police";
        if (b.needToUnlock) {
            b.PanelSelected = static_cast<int>(garage->SubscribePanels.size());
            ui::Image* panel =
                Panel(root, Str("Desbloqueio", b.PanelSelected), {1, 1}, {340, 240}, {-16, -196});
            auto* t = Label(panel->transform(), Str("DesbloqueioTexto", b.PanelSelected),
                            "A " + bikes[i].name + " está bloqueada. Desbloqueie-a visitando a nossa página.",
                            24, {0.5f, 1}, {310, 100}, {0, -16});
            t->wrap = true;
            auto* link = panel->gameObject()->AddComponent<game::Link>();
            link->LinkToOpen = url;
            Btn(panel->transform(), "Desbloquear", "Desbloquear", {0.5f, 0}, {280, 96}, {0, 20},
                On(link, [](game::Link& l) { l.UnlockMoto(); }));
            panel->gameObject()->SetActive(false);
            garage->SubscribePanels.emplace_back(panel->gameObject());
        }
        garage->bikes.push_back(b);
        names.push_back(bikes[i].name);
    }

    // The bike's name and state, the arrows either side, select and play below.
    auto* caption = logic->AddComponent<game::GarageLabel>();
    caption->garage = garage;
    caption->names = names;
    caption->title = Label(root, "NomeDaMoto", "", 40, {0.5f, 0}, {400, 56}, {0, 188});
    caption->title->bold = true;
    caption->state = Label(root, "EstadoDaMoto", "", 28, {0.5f, 0}, {400, 44}, {0, 140});
    caption->state->color = ui::theme::kAccentLight;
    Btn(root, "Anterior", "<", {0.5f, 0}, {96, 96}, {-260, 140},
        On(garage, [](game::SelectMoto& g) { g.MoveIndex(-1); }));
    Btn(root, "Proximo", ">", {0.5f, 0}, {96, 96}, {260, 140},
        On(garage, [](game::SelectMoto& g) { g.MoveIndex(1); }));
    ui::Button* select =
        Btn(root, "Selecionar", "Selecionar", {0.5f, 0}, {280, 96}, {0, 24},
            On(garage, [](game::SelectMoto& g) { g.MotoSelect(); }), ui::Button::Style::Secondary);
    garage->SelectBtn = select->gameObject();
    Btn(root, "Jogar", "Jogar", {1, 0}, {280, 110}, {-16, 16},
        On(garage, [](game::SelectMoto& g) { g.PlayGame(); }))
        ->label()
        ->fontSize = 40;

    // The rider's best wheelie, under the bike's name.
    auto* bestWheelie = logic->AddComponent<game::BestWheelieLabel>();
    bestWheelie->label = Label(root, "MelhorGrau", "", 26, {0.5f, 0}, {520, 40}, {0, 150});
    bestWheelie->label->color = {1, 0.8f, 0.3f, 1};

    // The rider's name, top left.
    ui::Image* namePanel = Panel(root, "PainelNome", {0, 1}, {330, 340}, {16, -16});
    Transform* np = namePanel->transform();
    Label(np, "NomeTitulo", "Nome do piloto", 28, {0.5f, 1}, {300, 40}, {0, -14});
    ui::InputField* field = ui::CreateInputField(np, "Nome", "Digite o seu nome");
    field->rectTransform()->Place({0.5f, 1}, {300, 96}, {0, -60});
    auto* warning = Label(np, "AvisoNome", "O nome precisa ter de 2 a 32 caracteres.", 22, {0.5f, 0},
                          {300, 50}, {0, 128});
    warning->wrap = true;
    warning->color = {1, 0.45f, 0.4f, 1};
    warning->gameObject()->SetActive(false);
    auto* nameSelect = logic->AddComponent<game::NameSelect>();
    nameSelect->name = field;
    nameSelect->warning = warning->gameObject();
    Btn(np, "SalvarNome", "Salvar", {0.5f, 0}, {220, 96}, {0, 20},
        On(nameSelect, [](game::NameSelect& n) { n.SaveName(); }));

    // A tip drawn at random, bottom left.
    auto* tips = logic->AddComponent<game::ScreensRandomizer>();
    const char* tipTexts[] = {"Dica: segure GRAU para empinar a moto.",
                              "Dica: faça entregas na cidade para ganhar dinheiro.",
                              "Dica: caiu? Aperte VOLTAR para subir na moto de novo."};
    for (int i = 0; i < 3; ++i) {
        auto* t = Label(root, Str("Dica", i), tipTexts[i], 22, {0, 0}, {300, 100}, {16, 24});
        t->wrap = true;
        t->alignment = ui::TextAlign::Left;
        t->color = ui::theme::kTextDim;
        tips->Telas.emplace_back(t->gameObject());
    }

    AddMenuAds(root);

    // Options and quit, top right below the money; the options open as a modal.
    OptionsPanel options = BuildOptionsPanel(screen, 1, false);
    Ref<GameObject> optionsRef = options.root;
    Btn(options.panel->transform(), "FecharOpcoes", "Fechar", {0.5f, 1}, {260, kOptionsRowHeight},
        {0, options.nextRowTop}, [optionsRef] {
            if (optionsRef) optionsRef->SetActive(false);
        });
    Btn(
        root, "Opcoes", "Opções", {1, 1}, {180, 96}, {-152, -84},
        [optionsRef] {
            if (optionsRef) optionsRef->SetActive(true);
        },
        ui::Button::Style::Secondary);
    auto* quit = logic->GetComponent<game::FecharJogo>();
    Btn(root, "Sair", "Sair", {1, 1}, {120, 96}, {-16, -84},
        On(quit, [](game::FecharJogo& f) { f.SairDoJogo(); }), ui::Button::Style::Secondary);

    // The welcome panel, once per run of the game: a modal over everything else.
    Modal welcome = ModalPanel(screen, "PainelInicial", {700, 340});
    Transform* wp = welcome.panel->transform();
    Label(wp, "BoasVindas", "Bem-vindo!", 44, {0.5f, 1}, {640, 60}, {0, -26})->bold = true;
    auto* wt =
        Label(wp, "BoasVindasTexto",
              "Escolha a sua moto na garagem, dê um nome ao piloto e aperte Jogar para andar pela cidade.",
              28, {0.5f, 1}, {620, 110}, {0, -92});
    wt->wrap = true;
    auto* panel = logic->AddComponent<game::PanelInicial>();
    panel->PainelAnuncio = welcome.root;
    Btn(wp, "FecharPainel", "Começar", {0.5f, 0}, {260, 96}, {0, 24},
        On(panel, [](game::PanelInicial& p) { p.FecharPanel(); }));
    welcome.root->SetActive(false);

    // What went wrong last (a local game that could not start, a missing data file), over all.
    ErrorNoticePanel(screen);

    // Options hidden until asked for (after the settings component has read its slider).
    options.root->SetActive(false);
}

}  // namespace content
