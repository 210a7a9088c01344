// The launch scene: the loading screen with its progress bar, the advertising consent prompt on
// a first launch, the no-network notice, Escape to quit; then the menu loads.
#include "content/Scenes.h"
#include "content/scenes/ShellUi.h"
#include "game/shell/FecharJogo.h"
#include "game/shell/FrameRateLimit.h"
#include "game/shell/Internet.h"
#include "game/shell/Loading.h"

using namespace engine;
using namespace content::shellui;

namespace content {

void BuildLaunch() {
    ui::Canvas* canvas = ui::CreateCanvas("LaunchCanvas");
    Transform* root = canvas->transform();
    auto* bg = ui::CreateImage(root, "Fundo", {0.05f, 0.07f, 0.12f, 1});
    bg->gradientBottom = {0.16f, 0.09f, 0.05f, 1};
    bg->rectTransform()->Stretch();
    Transform* safe = ui::CreateSafeArea(canvas);  // under the modal built below

    Label(root, "Titulo", "MOTO", 120, {0.5f, 0.5f}, {900, 160}, {0, 150})->bold = true;
    Label(root, "Subtitulo", "Pilote pela cidade", 36, {0.5f, 0.5f}, {900, 60}, {0, 60})->color =
        ui::theme::kTextDim;
    Label(root, "Carregando", "Carregando...", 30, {0.5f, 0}, {600, 50}, {0, 150});
    auto* track = ui::CreateImage(root, "ProgressoFundo", ui::theme::kTrack);
    track->rectTransform()->Place({0.5f, 0}, {700, 24}, {0, 100});
    track->cornerRadius = 12;
    auto* bar = ui::CreateImage(track->transform(), "Progresso", ui::theme::kAccent);
    bar->rectTransform()->Stretch();
    bar->cornerRadius = 12;
    bar->type = ui::Image::Type::Filled;
    bar->fillMethod = ui::Image::FillMethod::Horizontal;
    bar->fillAmount = 0;

    GameObject* logic = GameObject::Create("Loading");
    logic->AddComponent<game::FrameRateLimit>()->limit = game::FrameRateLimit::limit60;
    logic->AddComponent<game::FecharJogo>();
    auto* loading = logic->AddComponent<game::Loading>();
    loading->progressBar = bar;

    // The consent prompt, hidden until the check at 1 s finds no answer stored: a modal that hides
    // the loading screen behind it.
    Modal consent = ModalPanel(root, "Consentimento", {820, 540});
    Transform* p = consent.panel->transform();
    Label(p, "ConsentimentoTitulo", "Sua privacidade", 40, {0.5f, 1}, {760, 60}, {0, -30})->bold = true;
    auto* body =
        Label(p, "ConsentimentoTexto",
              "Este jogo mostra anúncios. Você aceita que eles sejam personalizados de acordo com o seu "
              "uso? Pode ler a nossa política de privacidade antes de responder.",
              28, {0.5f, 1}, {740, 160}, {0, -100});
    body->wrap = true;
    Btn(p, "Aceitar", "Aceitar", {0.5f, 0}, {300, 96}, {-170, 136},
        On(loading, [](game::Loading& l) { l.OnUserClickAccept(); }));
    Btn(p, "Recusar", "Recusar", {0.5f, 0}, {300, 96}, {170, 136},
        On(loading, [](game::Loading& l) { l.OnUserClickCancel(); }), ui::Button::Style::Secondary);
    Btn(p, "Privacidade", "Política de privacidade", {0.5f, 0}, {460, 96}, {0, 24},
        On(loading, [](game::Loading& l) { l.OnUserClickPrivacyPolicy(); }), ui::Button::Style::Secondary);
    consent.root->SetActive(false);
    loading->GDPR_Popup = consent.root;

    // Shown while the device has no network; the game still loads and rides alone.
    ui::Image* offline = Panel(safe, "SemInternet", {0.5f, 1}, {760, 130}, {0, -16});
    auto* note = Label(offline->transform(), "SemInternetTexto",
                       "Sem conexão com a internet. Você ainda pode jogar sozinho.", 26, {0.5f, 0.5f},
                       {480, 110}, {-115, 0});
    note->wrap = true;
    auto* internet = logic->AddComponent<game::Internet>();
    internet->Continuar = offline->gameObject();
    Btn(offline->transform(), "TentarNovamente", "Tentar de novo", {1, 0.5f}, {230, 96}, {-17, 0},
        On(internet, [](game::Internet& i) { i.MudaCena(); }));
    offline->gameObject()->SetActive(false);
}

}  // namespace content
