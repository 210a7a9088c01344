#include "content/RidingControls.h"

#include <optional>

#include "content/BikeCamera.h"
#include "content/DeliveryContent.h"
#include "content/RidingLayout.h"
#include "content/WheelieMeterWidget.h"
#include "content/rider/Tricks.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/input/Gamepad.h"
#include "engine/ui/UiFactory.h"
#include "game/accessories/AccessoryControls.h"
#include "game/accessories/ButtonSound.h"
#include "game/economy/updateMoneyText.h"
#include "game/hud/RidingHud.h"
#include "game/input/MobileButtonHandler.h"
#include "game/rider/ChangeTrick.h"
#include "game/rider/Respawn.h"
#include "game/shell/CanvasSwitch.h"

using namespace engine;

namespace content {
namespace {

struct ButtonSpec {
    const char* name;   // control name, also the object's name
    const char* tag;    // found by the touch controls through it ("" for scene references)
    const char* label;
    int direction;
    KeyCode key;
    KeyCode altKey;
    ridinglayout::Slot slot;
    std::optional<GamepadButton> padButton = std::nullopt;  // game controller button that also holds it
    std::optional<GamepadAxis> padAxis = std::nullopt;      // stick or trigger that also holds it
    float padThreshold = 0.5f;                              // at or beyond this (negative: at or below)
};

void Place(ui::RectTransform* r, const ridinglayout::Slot& s) {
    r->Place(s.anchor, s.size, s.position);
}

// Speed, gear and money in one opaque box at the bottom middle, with the wheelie meter's slot
// above it.
Transform* BuildHud(Transform* root) {
    ui::Image* box = ui::CreatePanel(root, "Hud");
    Place(box->rectTransform(), ridinglayout::kHud);
    box->raycastTarget = false;
    Transform* b = box->transform();
    auto label = [&](const char* name, const char* text, float size, Vector2 boxSize, float top) {
        ui::Text* t = ui::CreateText(b, name, text, size);
        t->rectTransform()->Place({0.5f, 1}, boxSize, {0, top});
        return t;
    };
    ui::Text* speed = label("HudVelocidade", "0", 60, {170, 66}, -6);
    speed->bold = true;
    label("HudKmH", "km/h", 22, {170, 26}, -70)->color = ui::theme::kTextDim;
    ui::Text* gearTitle = label("HudMarchaTitulo", "MARCHA", 20, {100, 40}, -100);
    gearTitle->rectTransform()->Place({0, 1}, {100, 40}, {10, -100});
    gearTitle->alignment = ui::TextAlign::Left;
    gearTitle->color = ui::theme::kTextDim;
    ui::Text* gear = label("HudMarcha", "-", 32, {50, 40}, -100);
    gear->rectTransform()->Place({1, 1}, {50, 40}, {-12, -100});
    gear->bold = true;
    gear->color = ui::theme::kAccentLight;
    ui::Text* money = label(deliveryparts::kMoney, "R$ 0", 24, {170, 40}, -142);
    money->gameObject()->AddComponent<game::updateMoneyText>()->moneyText = money;
    auto* hud = box->gameObject()->AddComponent<game::RidingHud>();
    hud->speedText = speed;
    hud->gearText = gear;

    GameObject* meter = GameObject::Create(kWheelieMeterSlot, root);
    Place(meter->AddComponent<ui::RectTransform>(), ridinglayout::kWheelieMeter);
    return meter->transform();
}

}  // namespace

GameObject* BuildRidingControls() {
    ui::Canvas* canvas = ui::CreateCanvas("RidingControls");
    Transform* root = ui::CreateSafeArea(canvas);
    namespace L = ridinglayout;
    const ButtonSpec buttons[] = {
        // A game controller: the left stick throttles, brakes and steers; A or the right trigger
        // pulls wheelies, X or the left trigger nose wheelies, Y holds the cut-off.
        {"Forward", "Forward", "GÁS", 1, KeyCode::W, KeyCode::UpArrow, L::kForward, std::nullopt, GamepadAxis::LeftY,
         0.35f},
        {"Backward", "Backward", "FREIO", -1, KeyCode::S, KeyCode::DownArrow, L::kBackward, std::nullopt,
         GamepadAxis::LeftY, -0.35f},
        {"Wheelie", "Wheelie", "GRAU", 1, KeyCode::Space, KeyCode::None, L::kWheelie, GamepadButton::A,
         GamepadAxis::RightTrigger, 0.5f},
        {"NoseWheelie", "NoseWheelie", "FRENTE", 1, KeyCode::LeftShift, KeyCode::None, L::kNoseWheelie,
         GamepadButton::X, GamepadAxis::LeftTrigger, 0.5f},
        {"Left", "Left", "ESQ", -1, KeyCode::A, KeyCode::LeftArrow, L::kLeft, GamepadButton::DpadLeft,
         GamepadAxis::LeftX, -0.35f},
        {"Right", "Right", "DIR", 1, KeyCode::D, KeyCode::RightArrow, L::kRight, GamepadButton::DpadRight,
         GamepadAxis::LeftX, 0.35f},
        {"Corte", "Corte", "CORTE", 1, KeyCode::C, KeyCode::None, L::kCut, GamepadButton::Y},
    };
    // Click sounds of the riding buttons, flat (not placed in the world).
    auto clickSource = [&](const char* name, bool press) {
        GameObject* go = GameObject::Create(name, root);
        auto* src = go->AddComponent<AudioSource>();
        src->clip = Synth::Click(press);
        src->playOnAwake = false;
        src->volume = 0.6f;
        return src;
    };
    Ref<AudioSource> pressClick = clickSource("ClickPress", true);
    Ref<AudioSource> releaseClick = clickSource("ClickRelease", false);
    auto addClicks = [&](GameObject* go) {
        auto* bs = go->AddComponent<game::ButtonSound>();
        bs->buttonPressSound = pressClick;
        bs->buttonReleaseSound = releaseClick;
    };
    for (const auto& s : buttons) {
        ui::Button* b = ui::CreateButton(root, s.name, s.label, ui::Button::Style::Riding);
        Place(b->rectTransform(), s.slot);
        if (std::string_view(s.name) == "Corte") b->label()->fontSize = 24;  // the small one
        b->gameObject()->tag = s.tag;
        addClicks(b->gameObject());
        auto* h = b->gameObject()->AddComponent<game::MobileButtonHandler>();
        h->direction = s.direction;
        h->buttonPress = s.key;
        h->alternateButtonPress = s.altKey;
        h->padButton = s.padButton;
        h->padAxis = s.padAxis;
        h->padThreshold = s.padThreshold;
    }
    // The respawn button, shown only while the rider is thrown off; R does the same on a keyboard.
    ui::Button* respawn = ui::CreateButton(root, "Respawn", "VOLTAR", ui::Button::Style::Menu);
    Place(respawn->rectTransform(), L::kRespawn);
    auto* respawner = canvas->gameObject()->AddComponent<game::Respawn>();
    Ref<game::Respawn> respawnerRef = respawner;
    respawn->onClick.AddListener([respawnerRef] {
        if (respawnerRef) respawnerRef->RespawnPlayer();
    });
    auto* sw = canvas->gameObject()->AddComponent<game::CanvasSwitch>();
    sw->respawnBtn = respawn->gameObject();
    respawn->gameObject()->SetActive(false);

    // The trick selection: one button per trick ("Trick0", "Trick1", ...) and "TrickOff" for none,
    // two by two in the top-right corner, each label on two lines.
    auto* changer = canvas->gameObject()->AddComponent<game::ChangeTrick>();
    Ref<game::ChangeTrick> changerRef = changer;
    for (int i = -1; i < kTrickCount; ++i) {
        std::string name = i < 0 ? std::string("TrickOff") : Str("Trick", i);
        std::string label = i < 0 ? std::string("SEM MANOBRA") : Str("MANOBRA ", i + 1);
        ui::Button* b = ui::CreateButton(root, name, label, ui::Button::Style::Menu);
        Place(b->rectTransform(), L::Trick(i + 1));
        b->label()->fontSize = 19;
        b->label()->wrap = true;
        b->label()->rectTransform()->Stretch(4, 4, 4, 4);
        b->onClick.AddListener([changerRef, i] {
            if (changerRef) changerRef->SelectTrick(i);
        });
    }

    // Signals, hazard and siren, along the top edge. Each shows an icon that blinks with the
    // lamps; the siren control is shown only while the local bike has a siren.
    auto* accessories = canvas->gameObject()->AddComponent<game::AccessoryControls>();
    Ref<game::AccessoryControls> acc = accessories;
    struct IconSpec {
        const char* name;
        const char* glyph;
        void (game::AccessoryControls::*op)();
    };
    const IconSpec icons[] = {
        {"SetaEsquerda", "\u25C0", &game::AccessoryControls::SetaEsquerda},
        {"PiscaAlerta", "\u25B2", &game::AccessoryControls::PiscaAlerta},
        {"SetaDireita", "\u25B6", &game::AccessoryControls::SetaDireita},
        {"Sirene", "SIRENE", &game::AccessoryControls::Sirene},
    };
    for (int i = 0; i < 4; ++i) {
        const IconSpec& s = icons[i];
        ui::Button* b = ui::CreateButton(root, s.name, "", ui::Button::Style::Riding);
        Place(b->rectTransform(), L::Accessory(i));
        ui::Image* icon = ui::CreateImage(b->transform(), Str(s.name, "Icon"), Color::white());
        icon->rectTransform()->Stretch(12, 12, 12, 12);
        icon->cornerRadius = 30;
        icon->raycastTarget = false;
        ui::Text* glyph = ui::CreateText(icon->transform(), Str(s.name, "Label"), s.glyph, i == 3 ? 12.0f : 28.0f);
        glyph->rectTransform()->Stretch();
        glyph->color = {0.1f, 0.1f, 0.12f, 1};
        glyph->bold = true;
        addClicks(b->gameObject());
        auto op = s.op;
        b->onClick.AddListener([acc, op] {
            if (acc) (acc.get()->*op)();
        });
        if (i == 3) {
            accessories->sirenBtn = b->gameObject();
            b->gameObject()->SetActive(false);
        }
    }

    ui::FloatingJoystick* stick = ui::CreateJoystick(root, "Joystick");
    Place(stick->rectTransform(), L::kJoystick);
    stick->restPosition = {0.5f, 0.5f};  // the ring rests in the middle: the area is just taller than it
    BuildCameraButton(root);
    // The wheelie meter above the readout, in the slot kept for it: the top edge stays free for
    // the signal buttons and the banner.
    BuildWheelieMeter(BuildHud(root));
    return canvas->gameObject();
}

}  // namespace content
