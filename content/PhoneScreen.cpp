/*
 * Builds the phone and its slot machine, and wires them to the components that run them. The
 * phoneController on the canvas opens and closes the app, while one controleCartas holds the card
 * templates, spawn origins, cell sensors, labels and banner. Cards start at an origin above the
 * window, fall through the triggers and cells, and end in the zones below. Each sensor points back
 * to the machine's object, so the machine has to exist before the sensors are made. Positions on
 * the reels come from ReelLayout and are measured from the window's centre.
 */
#include "content/PhoneScreen.h"

#include "content/RidingLayout.h"
#include "content/scenes/ShellUi.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/UiFactory.h"
#include "game/phone/PhonePicture.h"
#include "game/phone/controleCartas.h"
#include "game/phone/phoneController.h"
#include "game/phone/sensorCollisor.h"
#include "game/phone/sensorDestroy.h"

using namespace engine;
using namespace content::shellui;

namespace content {
namespace {

using L = ReelLayout;
// The banner's scale at the end of its growth: it fills its rectangle then.
constexpr float kBannerFullScale =
    game::controleCartas::kWinStartScale +
    game::controleCartas::kWinShowSeconds * game::controleCartas::kWinGrowthPerSecond;
constexpr Color kGold{0.98f, 0.78f, 0.2f, 1};

// Creates a trigger box centred at `at` in the parent's local units. Being a trigger, it detects
// the cards without blocking their fall.
GameObject* Zone(Transform* parent, const std::string& name, Vector2 at, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->setLocalPosition({at.x, at.y, 0});
    auto* box = go->AddComponent<BoxCollider2D>();
    box->size = size;
    box->isTrigger = true;
    return go;
}

}  // namespace

// The slot is captured by value because the template is run later than this call. The checked at()
// throws for a slot outside 0..6, and does so when a card is built, not when the template is made.
Template CardTemplate(int slot) {
    return Template{Str("Carta", slot), [slot](GameObject& root) {
                        root.tag = std::string(kCardTags.at(static_cast<size_t>(slot)));
                        auto* pic = root.AddComponent<game::PhonePicture>();
                        pic->picture = game::PhonePicture::CardKind(slot);
                        pic->followTransform = true;
                        pic->rectTransform()->Place({0.5f, 0.5f}, {L::kCard, L::kCard});
                        // At 96 wide on a pitch of 110, cards in neighbouring columns stay 14
                        // units apart and do not rub against each other as they fall.
                        root.AddComponent<BoxCollider2D>()->size = {L::kCard, L::kCard};
                        root.AddComponent<Rigidbody2D>();
                    }};
}

// The controller sits on the canvas object, which stays active, and not on the phone's body, which
// is switched off while the phone is closed.
GameObject* BuildPhone() {
    ui::Canvas* canvas = ui::CreateCanvas(phoneparts::kCanvas);
    canvas->sortingOrder = 8;
    Transform* root = canvas->transform();
    auto* phone = canvas->gameObject()->AddComponent<game::phoneController>();

    // The phone: a dark body with its screen, a little right of centre, clear of the riding buttons.
    ui::Image* body = ui::CreateImage(root, phoneparts::kApp, {0.06f, 0.06f, 0.08f, 1});
    body->rectTransform()->Place({0.5f, 0.5f}, {440, 690}, {60, 0});
    body->cornerRadius = 44;
    body->outline = {0.35f, 0.36f, 0.4f, 1};
    body->outlineWidth = 3;
    phone->app = body->gameObject();
    Transform* b = body->transform();
    ui::Image* screen = ui::CreateImage(b, "Tela", {0.1f, 0.12f, 0.2f, 1});
    screen->rectTransform()->Place({0.5f, 0.5f}, {400, 630}, {0, -6});
    screen->cornerRadius = 24;
    screen->gradientBottom = {0.2f, 0.08f, 0.22f, 1};
    Transform* s = screen->transform();
    ui::Text* title = Label(s, "TituloApp", "CAÇA-NÍQUEL", 30, {0.5f, 1}, {300, 44}, {-20, -14});
    title->bold = true;
    title->color = kGold;
    Btn(s, phoneparts::kClose, "X", {1, 1}, {52, 52}, {-12, -10},
        On(phone, [](game::phoneController& p) { p.closeHorseApp(); }), ui::Button::Style::Secondary);

    // The reels: a window that shows only what is inside it, the cells, the spawn points and
    // triggers, and the zones that remove cards below it.
    auto* reels = GameObject::Create(phoneparts::kReels, s)->AddComponent<game::PhonePicture>();
    reels->gameObject()->name = phoneparts::kReels;
    reels->picture = game::PhonePicture::Kind::Window;
    reels->rectTransform()->Place({0.5f, 1}, {L::kWindow + 10, L::kWindow}, {0, -70});
    // ReelLayout counts from the window's centre, so the pivot goes there. The position then drops
    // by half the window, -70 - 165 = -235, which keeps the top edge 70 units below the top of the
    // screen.
    reels->rectTransform()->pivot = {0.5f, 0.5f};
    reels->rectTransform()->anchoredPosition = {0, -70 - L::kWindow * 0.5f};
    Transform* r = reels->transform();

    // The machine's own object is also the first zone below the reels. It spans y -470 to -270, so
    // a card's lower edge reaches it when the card's top is at -174, already out of sight below
    // the window's edge at -165.
    GameObject* machineObj = Zone(r, phoneparts::kMachine, {0, L::kRemoveY}, {L::kWindow + 80, 200});
    auto* machine = machineObj->AddComponent<game::controleCartas>();
    machine->pai = reels->gameObject();
    // Pushed in slot order, so a template's index in the list is also its index in kCardTags.
    for (int slot = 0; slot < 7; ++slot) machine->cartasTemplate.push_back(CardTemplate(slot));
    // A second zone further down, from y -770 to -570, for cards that get past the first.
    Zone(r, "Descarte", {0, L::kRemoveY - 300}, {L::kWindow + 80, 200})->AddComponent<game::sensorDestroy>();
    for (int c = 0; c < 3; ++c) {
        GameObject* origin = GameObject::Create(Str("Origem", c), r);
        // A card centred at 216 has its lower edge at 168, just above the window's top at 165, so
        // it appears out of view.
        origin->transform()->setLocalPosition({L::Column(c), L::kSpawnY, 0});
        machine->localOrigin.emplace_back(origin);
        // The trigger's top is at 58. A card's lower edge gets there when its centre is at 106,
        // which is 110 below the spawn point, so a card spawned at that moment follows exactly one
        // pitch behind. Changing the card size, pitch, spawn height or trigger height alone breaks
        // this spacing.
        auto* spawn = Zone(r, Str("Gatilho", c), {L::Column(c), L::kTriggerY}, {8, L::kTriggerHeight})
                          ->AddComponent<game::sensorCollisor>();
        spawn->createOrNot = true;
        spawn->index = c;
        spawn->objCartas = machineObj;
    }
    // Cells in reading order: top row left to right, then the middle and bottom rows.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) {
            // The sensor is only 4 units high at the cell's centre, less than the 14 between two
            // cards of a column, so it cannot touch both at once.
            auto* cell = Zone(r, Str("Celula", row, c), {L::Column(c), L::Row(row)}, {8, 4})
                             ->AddComponent<game::sensorCollisor>();
            cell->index = c;
            cell->topMIDbottom = row;
            cell->objCartas = machineObj;
            // The index in this list is row * 3 + column: the right cell of the middle row is 1 *
            // 3 + 2 = 5.
            machine->sensores.emplace_back(cell->gameObject());
        }

    // The win banner over the reels, grown from small when a spin wins.
    auto* banner = GameObject::Create(phoneparts::kBanner, s)->AddComponent<game::PhonePicture>();
    banner->gameObject()->name = phoneparts::kBanner;
    banner->picture = game::PhonePicture::Kind::Banner;
    banner->caption = "GANHOU!";
    banner->scaleReference = kBannerFullScale;
    banner->rectTransform()->Place({0.5f, 1}, {360, 130}, {0, -70 - L::kWindow * 0.5f});
    // Scaling works around the pivot, so a centred one makes the banner grow evenly from the
    // middle of the reels.
    banner->rectTransform()->pivot = {0.5f, 0.5f};
    banner->transform()->setLocalScale(Vector3::one() * game::controleCartas::kWinStartScale);
    banner->gameObject()->SetActive(false);
    machine->win = banner->gameObject();

    // Balance, bet and spin, win.
    const float y0 = -70 - L::kWindow - 24;
    // Adds the dim title at the left of a value row; y counts from the top of the screen. The
    // first row is at -70 - 330 - 24 = -424, the bet and spin row 80 lower at -504, and the win
    // row at -584.
    auto rowLabel = [&](const char* name, const char* text, float y) {
        ui::Text* t = Label(s, name, text, 24, {0.5f, 1}, {170, 40}, {-100, y});
        t->alignment = ui::TextAlign::Left;
        t->color = ui::theme::kTextDim;
        return t;
    };
    rowLabel("SaldoTitulo", "Saldo (R$)", y0);
    ui::Text* balance = Label(s, phoneparts::kBalance, "0", 28, {0.5f, 1}, {190, 40}, {85, y0});
    balance->alignment = ui::TextAlign::Left;
    balance->bold = true;
    machine->valueText = balance;

    ui::InputField* bet = ui::CreateInputField(s, phoneparts::kBet, "Aposta (R$)");
    bet->rectTransform()->Place({0.5f, 1}, {220, 60}, {-70, y0 - 80});
    bet->characterLimit = 12;
    Ref<GameObject> betObj = bet->gameObject();
    Ref<game::controleCartas> machineRef = machine;
    // Runs on each change of the text, so the machine is told of the bet before the spin button is
    // pressed. The listener ignores the string it receives and passes the field's object instead.
    bet->onValueChanged.AddListener([machineRef, betObj](const std::string&) {
        if (machineRef) machineRef->setValueAposted(betObj.get());
    });
    ui::Button* spin = Btn(s, phoneparts::kSpin, "", {0.5f, 1}, {104, 104}, {120, y0 - 80},
                           On(machine, [](game::controleCartas& m) { m.startGame(); }));
    spin->color = {0.85f, 0.2f, 0.25f, 1};
    // Half of the button's side of 104, which makes it a circle.
    spin->cornerRadius = 52;
    auto* mark =
        GameObject::Create(phoneparts::kSpinMark, spin->transform())->AddComponent<game::PhonePicture>();
    mark->gameObject()->name = phoneparts::kSpinMark;
    mark->picture = game::PhonePicture::Kind::Spin;
    mark->rectTransform()->Stretch(14, 14, 14, 14);
    mark->interactable = false;
    // The machine receives the icon inside the spin button, not the button itself.
    machine->button = mark->gameObject();

    rowLabel("GanhoTitulo", "Ganho (R$)", y0 - 160);
    ui::Text* winText = Label(s, phoneparts::kWin, "0", 28, {0.5f, 1}, {190, 40}, {85, y0 - 160});
    winText->alignment = ui::TextAlign::Left;
    winText->bold = true;
    winText->color = kGold;
    machine->winText = winText;

    // Hidden only after everything is wired. The reels, labels and buttons of the app are all
    // under the body, so this one switch closes the whole phone.
    body->gameObject()->SetActive(false);
    // Under the options button, in the top-left corner, clear of a notch.
    const ridinglayout::Slot& at = ridinglayout::kPhone;
    // Placed on the canvas's safe area and not under the body, so it stays available while the
    // phone is closed.
    Btn(ui::CreateSafeArea(canvas), phoneparts::kOpen, "CELULAR", at.anchor, at.size, at.position,
        On(phone, [](game::phoneController& p) { p.openHorseApp(); }));
    return canvas->gameObject();
}

}  // namespace content
