#include "content/RidingControls.h"

#include "engine/ui/UiFactory.h"
#include "game/input/MobileButtonHandler.h"
#include "content/rider/Tricks.h"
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
    Vector2 anchor;     // fraction of the screen
    Vector2 offset;     // units from the anchor
};

}  // namespace

GameObject* BuildRidingControls() {
    ui::Canvas* canvas = ui::CreateCanvas("RidingControls");
    Transform* root = canvas->transform();
    const float size = 128;
    const ButtonSpec buttons[] = {
        {"Forward", "Forward", "GÁS", 1, KeyCode::W, KeyCode::UpArrow, {1, 0}, {-110, 250}},
        {"Backward", "Backward", "FREIO", -1, KeyCode::S, KeyCode::DownArrow, {1, 0}, {-110, 100}},
        {"Wheelie", "Wheelie", "GRAU", 1, KeyCode::Space, KeyCode::None, {1, 0}, {-260, 175}},
        {"NoseWheelie", "NoseWheelie", "FRENTE", 1, KeyCode::LeftShift, KeyCode::None, {1, 0}, {-260, 330}},
        {"Left", "Left", "ESQ", -1, KeyCode::A, KeyCode::LeftArrow, {0, 0}, {110, 110}},
        {"Right", "Right", "DIR", 1, KeyCode::D, KeyCode::RightArrow, {0, 0}, {260, 110}},
    };
    for (const auto& s : buttons) {
        ui::Button* b = ui::CreateButton(root, s.name, s.label, ui::Button::Style::Riding);
        b->rectTransform()->Place(s.anchor, {size, size}, s.offset);
        b->gameObject()->tag = s.tag;
        auto* h = b->gameObject()->AddComponent<game::MobileButtonHandler>();
        h->direction = s.direction;
        h->buttonPress = s.key;
        h->alternateButtonPress = s.altKey;
    }
    // The respawn button, shown only while the rider is thrown off; R does the same on a keyboard.
    ui::Button* respawn = ui::CreateButton(root, "Respawn", "VOLTAR", ui::Button::Style::Menu);
    respawn->rectTransform()->Place({0.5f, 1}, {260, 96}, {-130, -140});
    auto* respawner = canvas->gameObject()->AddComponent<game::Respawn>();
    Ref<game::Respawn> respawnerRef = respawner;
    respawn->onClick.AddListener([respawnerRef] {
        if (respawnerRef) respawnerRef->RespawnPlayer();
    });
    auto* sw = canvas->gameObject()->AddComponent<game::CanvasSwitch>();
    sw->respawnBtn = respawn->gameObject();
    respawn->gameObject()->SetActive(false);

    // The trick selection: one button per trick ("Trick0", "Trick1", ...) and "TrickOff" for none,
    // in a column down the top-right edge.
    auto* changer = canvas->gameObject()->AddComponent<game::ChangeTrick>();
    Ref<game::ChangeTrick> changerRef = changer;
    for (int i = -1; i < kTrickCount; ++i) {
        std::string name = i < 0 ? std::string("TrickOff") : Str("Trick", i);
        std::string label = i < 0 ? std::string("SEM MANOBRA") : Str("MANOBRA ", i + 1);
        ui::Button* b = ui::CreateButton(root, name, label, ui::Button::Style::Menu);
        b->rectTransform()->Place({1, 1}, {200, 48}, {-220, -20 - 56.0f * (i + 1)});
        b->onClick.AddListener([changerRef, i] {
            if (changerRef) changerRef->SelectTrick(i);
        });
    }

    ui::FloatingJoystick* stick = ui::CreateJoystick(root, "Joystick");
    stick->rectTransform()->Place({0, 0}, {480, 400}, {20, 20});  // bottom-left area; the stick rests low in it
    return canvas->gameObject();
}

}  // namespace content
