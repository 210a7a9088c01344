// The menu's online page: the list of open lobbies with its status line, the form to host a
// lobby, and the notice that shows the last connection failure when the menu opens. A build
// without online play (the browser) has the same button, which tells the player so in the notice
// panel every screen shares.
#include "content/scenes/OnlinePage.h"

#include "content/scenes/ShellUi.h"
#include "engine/ui/UiFactory.h"
#include "game/multiplayer/RelayConnector.h"
#include "game/shell/ErrorNotice.h"
#if MOTO_ONLINE
#include "game/multiplayer/Initialize.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/ServerPanelManager.h"
#endif

using namespace engine;
using namespace content::shellui;

namespace content {
namespace {

#if MOTO_ONLINE

// The three colours are handed to every lobby row through the Indicators bands in
// LobbyRowTemplate.
const Color kFree{0.3f, 0.8f, 0.4f, 1};  // room left
const Color kAlmost{0.95f, 0.75f, 0.2f, 1};
const Color kFull{0.9f, 0.3f, 0.25f, 1};

// Both badges of a row are placed at the same spot near its right edge, so at most one can be
// readable at a time. Each starts inactive and has to be switched on for the row it applies to.
ui::Image* Badge(Transform* row, const std::string& name, const std::string& label, Color c) {
    ui::Image* b = ui::CreateImage(row, name, c);
    b->cornerRadius = 8;
    b->rectTransform()->Place({1, 0.5f}, {90, 34}, {-60, 0});
    auto* t = Label(b->transform(), name + "Texto", label, 18, {0.5f, 0.5f}, {90, 34});
    t->bold = true;
    b->gameObject()->SetActive(false);
    return b;
}

// Builds one lobby row on the root it is given. The texts start empty: the widgets are handed to
// the row's ServerPanelManager, which ties them to a lobby, and a click on the row joins through
// that same component.
Template LobbyRowTemplate() {
    return Template{"Sala", [](GameObject& root) {
                        auto* bg = root.AddComponent<ui::Image>();
                        bg->color = {1, 1, 1, 0.06f};
                        bg->cornerRadius = 10;
                        bg->rectTransform()->sizeDelta = {0, 64};
                        auto* button = root.AddComponent<ui::Button>();
                        button->style = ui::Button::Style::Secondary;
                        Transform* r = root.transform();
                        auto* name = Label(r, "NomeSala", "", 26, {0, 0.5f}, {300, 40}, {56, 0});
                        name->alignment = ui::TextAlign::Left;
                        name->bold = true;
                        auto* count = Label(r, "JogadoresSala", "", 24, {1, 0.5f}, {90, 40}, {-150, 0});
                        auto* version = Label(r, "VersaoSala", "", 16, {1, 0.5f}, {60, 30}, {-240, 0});
                        version->color = ui::theme::kTextDim;
                        ui::Image* indicator = ui::CreateImage(r, "Indicador", kFree);
                        indicator->cornerRadius = 10;
                        indicator->rectTransform()->Place({0, 0.5f}, {20, 20}, {22, 0});
                        Badge(r, "Android", "Android", {0.2f, 0.55f, 0.3f, 1});
                        Badge(r, "IOS", "iOS", {0.35f, 0.35f, 0.45f, 1});
                        auto* panel = root.AddComponent<game::ServerPanelManager>();
                        // The name and the count are passed as objects, the version as its text
                        // component, so the objects must keep their text component for the panel
                        // to reach it.
                        panel->ServerName = name->gameObject();
                        panel->PlayerCount = count->gameObject();
                        panel->Version = version;
                        panel->Indicator = indicator;
                        // Each band holds a lower bound, an upper bound and a colour. The bands
                        // meet at 0.6 and 0.99 and leave no gap between 0 and 1. Taken as the
                        // share of occupied seats, 4 of 5 gives 0.8 and falls in the middle band,
                        // while 5 of 5 gives 1.0 and falls in the last.
                        panel->Indicators = {{0.0f, 0.6f, {"", kFree}},
                                             {0.6f, 0.99f, {"", kAlmost}},
                                             {0.99f, 1.0f, {"", kFull}}};
                        // The listener holds a Ref and tests it, because a row may be gone by the
                        // time its click is handled.
                        button->onClick.AddListener([p = Ref<game::ServerPanelManager>(panel)] {
                            if (p) p->Join();
                        });
                    }};
}

#endif

// The button that opens the page, under the name panel in the top-left corner.
ui::Button* OnlineButton(Transform* root) {
    // The null callback makes Btn add no listener; BuildOnlinePage attaches the one that fits the
    // build.
    return Btn(root, "Online", "Jogar online", {0, 1}, {260, 96}, {16, -372}, nullptr);
}

}  // namespace

// Creates the opening button first, then either wires it to the notice and stops, or builds the
// whole page hidden and connects its widgets to the MultiplayerManager. The manager's fields are
// filled here, so a widget that is replaced or renamed must still be assigned to its field.
void BuildOnlinePage(Transform* root, GameObject& logic) {
    ui::Button* open = OnlineButton(root);
    if (!game::RelayConnector::onlineAvailable) {
        open->onClick.AddListener(
            [] { game::ErrorNotice::Inform("Jogo online", game::RelayConnector::kOnlineUnavailableText); });
        return;
    }
#if MOTO_ONLINE
    logic.AddComponent<game::Initialize>();
    // The manager sits on `logic` rather than on the panel, because the panel is hidden most of
    // the time and a hidden object gets no frames.
    auto* page = logic.AddComponent<game::MultiplayerManager>();

    ui::Image* panel = Panel(root, "PainelOnline", {0.5f, 0.5f}, {1120, 640});
    open->onClick.AddListener([o = Ref<GameObject>(panel->gameObject())] {
        if (o) o->SetActive(true);
    });
    Transform* p = panel->transform();
    Label(p, "OnlineTitulo", "Jogar online", 40, {0.5f, 1}, {600, 56}, {0, -20})->bold = true;

    // The lobby list, left.
    ui::ScrollRect* list = ui::CreateScrollList(p, "ListaSalas");
    list->rectTransform()->Place({0, 1}, {640, 470}, {30, -90});
    // Rows are parented to the scroll list's content object, not to the list itself, so that they
    // move with the scrolling.
    page->ContentParent = list->content->gameObject();
    page->ServerPanelTemplate = LobbyRowTemplate();
    // Only the vertical scroll position matters to the manager, so the horizontal part is dropped.
    list->onValueChanged.AddListener([m = Ref<game::MultiplayerManager>(page)](Vector2 v) {
        if (m) m->Continue(v.y);
    });
    // Placed 300 units below the panel's top, inside the list's own span of 90 to 560, and created
    // after it, so the message appears over the list area.
    auto* status = Label(p, "EstadoSalas", "", 24, {0, 1}, {620, 80}, {40, -300});
    status->wrap = true;
    status->color = ui::theme::kTextDim;
    page->status = status;
    Btn(p, "Atualizar", "Atualizar", {0, 0}, {220, 56}, {30, 24},
        On(page, [](game::MultiplayerManager& m) { m.Refresh(); }), ui::Button::Style::Secondary);

    // The host form, right.
    Label(p, "CriarTitulo", "Criar sala", 30, {1, 1}, {380, 44}, {-30, -100})->bold = true;
    Label(p, "NomeSalaTitulo", "Nome da sala", 22, {1, 1}, {380, 30}, {-30, -150});
    ui::InputField* name = ui::CreateInputField(p, "NomeDaSala", "Minha sala");
    name->rectTransform()->Place({1, 1}, {380, 60}, {-30, -185});
    // One below the constant, so a typed name is strictly shorter than kMaxLobbyName. The
    // AvisoSala text below spells out its upper bound of 11 as a literal, so the two have to
    // change together.
    name->characterLimit = game::MultiplayerManager::kMaxLobbyName - 1;
    // The manager receives the text component inside the field, not the field itself.
    page->ServerName = name->textComponent.get();
    Label(p, "JogadoresTitulo", "Jogadores", 22, {1, 1}, {380, 30}, {-30, -260});
    std::vector<std::string> counts;
    // Both ends are included, so option index i stands for kMinPlayers + i players.
    for (int n = game::MultiplayerManager::kMinPlayers; n <= game::MultiplayerManager::kMaxPlayers; ++n)
        counts.push_back(std::to_string(n));
    ui::Dropdown* amount = ui::CreateDropdown(p, "QuantidadeJogadores", counts);
    amount->rectTransform()->Place({1, 1}, {380, 60}, {-30, -295});
    // The dropdown takes an index, not a player count: subtracting the minimum preselects 5
    // players. With a minimum of 2, for example, that is index 3. The value 5 must stay between
    // kMinPlayers and kMaxPlayers.
    amount->setValue(5 - game::MultiplayerManager::kMinPlayers);
    // The manager gets the caption, which holds the chosen count as text, so the options must
    // remain plain numbers.
    page->PlayerAmount = amount->captionText.get();
    auto* warning = Label(p, "AvisoSala", "Use de 1 a 11 letras ou números, sem espaços.", 22, {1, 1},
                          {380, 60}, {-30, -370});
    warning->wrap = true;
    warning->color = {1, 0.45f, 0.4f, 1};
    warning->gameObject()->SetActive(false);
    page->warning = warning->gameObject();
    Btn(p, "Criar", "Criar sala", {1, 1}, {380, 70}, {-30, -440},
        On(page, [](game::MultiplayerManager& m) { m.Host(); }));
    // Closing only deactivates the panel; nothing is destroyed, so the same widgets come back when
    // it is opened again.
    Btn(
        p, "FecharOnline", "Fechar", {1, 0}, {200, 56}, {-30, 24},
        [o = Ref<GameObject>(panel->gameObject())] {
            if (o) o->SetActive(false);
        },
        ui::Button::Style::Secondary);

    // The outdated-version notice, over the page.
    ui::Image* outdated = Panel(p, "Desatualizado", {0.5f, 0.5f}, {600, 220});
    auto* ot = Label(outdated->transform(), "DesatualizadoTexto",
                     "Sua versão do jogo está desatualizada. Atualize para jogar online.", 26, {0.5f, 1},
                     {540, 100}, {0, -30});
    ot->wrap = true;
    Btn(outdated->transform(), "FecharDesatualizado", "OK", {0.5f, 0}, {160, 56}, {0, 24},
        [o = Ref<GameObject>(outdated->gameObject())] {
            if (o) o->SetActive(false);
        });
    // The notice is a child of the page with its own active state: it starts hidden, and even when
    // switched on it can be seen only while the page is open.
    outdated->gameObject()->SetActive(false);
    page->DesatualizadoMessage = outdated->gameObject();

    // Hidden only after everything is built and wired; the opening button's listener activates it.
    panel->gameObject()->SetActive(false);
#endif
}

}  // namespace content
