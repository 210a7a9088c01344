/*
 * Builds the workshop's objects and wires them together; the behaviour itself lives in the game
 * components it attaches. An enter button and a back button both call EnterOficina on one system
 * object, with true and false. The overlay's menu receives two entry templates, the list's content
 * object and the colour selector, while the dropdown and picker pass their changes to controllers
 * that are also offered to the shared workshop state. The system object is kept inactive during
 * the build and woken at the end, so its references must be set before that.
 */
#include "content/WorkshopScreen.h"

#include "content/scenes/ShellUi.h"
#include "engine/ui/CameraBrain.h"
#include "engine/ui/UiFactory.h"
#include "game/economy/updateMoneyText.h"
#include "game/workshop/CategoryHolder.h"
#include "game/workshop/OficinaColorPickerController.h"
#include "game/workshop/OficinaDropdownController.h"
#include "game/workshop/OficinaMenu.h"
#include "game/workshop/OficinaSystem.h"
#include "game/workshop/PieceHolder.h"
#include "game/workshop/PieceImage.h"

using namespace engine;
using namespace content::shellui;

namespace content {
namespace {

constexpr float kRowHeight = 72;     // units, a group entry
constexpr float kPieceHeight = 104;  // units, a piece entry with its thumbnail

// The lambda runs for each object made from the template, not here, so each entry gets its own
// button, label and holder. The label starts empty and nothing in this builder fills it.
Template GroupEntry() {
    return Template{"Grupo", [](GameObject& root) {
                        root.AddComponent<ui::RectTransform>()->sizeDelta = {0, kRowHeight};
                        auto* b = root.AddComponent<ui::Button>();
                        ui::Text* t = ui::CreateText(root.transform(), "GrupoNome", "", 30);
                        t->rectTransform()->Stretch();
                        t->bold = true;
                        auto* holder = root.AddComponent<game::CategoryHolder>();
                        // The holder is captured as a Ref and tested at the tap, so a tap with no
                        // holder behind it does nothing.
                        b->onClick.AddListener([h = Ref<game::CategoryHolder>(holder)] {
                            if (h) h->GetPieces();
                        });
                    }};
}

Template PieceEntry() {
    return Template{"Peca", [](GameObject& root) {
                        root.AddComponent<ui::RectTransform>()->sizeDelta = {0, kPieceHeight};
                        auto* b = root.AddComponent<ui::Button>();
                        b->style = ui::Button::Style::Secondary;
                        ui::Text* name = ui::CreateText(root.transform(), "PecaNome", "", 26);
                        // The picture covers 10 to 98 units from the left edge (10 + 88), so text
                        // starting at 112 keeps a gap of 14. The price label uses the same inset
                        // to line up with the name.
                        name->rectTransform()->Stretch(112, 40, 12, 8);
                        name->alignment = ui::TextAlign::Left;
                        name->bold = true;
                        // Child 1: the thumbnail.
                        GameObject* picture = GameObject::Create("PecaImagem", root.transform());
                        picture->AddComponent<ui::RectTransform>()->Place({0, 0.5f}, {88, 88}, {10, 0});
                        picture->AddComponent<game::PieceImage>();
                        // Created after the picture on purpose: the name is child 0, the picture
                        // child 1 and the price child 2. A widget inserted earlier would shift the
                        // picture's index.
                        ui::Text* price = ui::CreateText(root.transform(), workshopui::kPrice, "", 24);
                        price->rectTransform()->Stretch(112, 8, 12, 48);
                        price->alignment = ui::TextAlign::Left;
                        price->color = ui::theme::kTextDim;
                        auto* holder = root.AddComponent<game::PieceHolder>();
                        holder->text = price;
                        b->onClick.AddListener([h = Ref<game::PieceHolder>(holder)] {
                            if (h) h->SetPiece();
                        });
                    }};
}

}  // namespace

GameObject* BuildWorkshop(GameObject* ridingControls, std::vector<GameObject*> objsToDeactivate) {
    // Looked up before anything is created, so a scene without the spot is left with no half-built
    // workshop.
    GameObject* spot = GameObject::Find("Oficina");
    if (!spot) {
        Debug::LogError("BuildWorkshop: the scene has no workshop spot \"Oficina\"; no workshop");
        return nullptr;
    }
    // The workshop camera is a free-look rig on the bike; the main camera follows the live rig.
    GameObject* main = GameObject::FindWithTag("MainCamera");
    // Tested first so that a camera already carrying a brain does not get a second one. Without a
    // main camera the build still goes on.
    if (main && !main->GetComponent<ui::CameraBrain>()) main->AddComponent<ui::CameraBrain>();

    GameObject* systemObject = GameObject::Create("OficinaSystem");
    systemObject->SetActive(false);  // its references are set before it wakes
    auto* system = systemObject->AddComponent<game::OficinaSystem>();
    system->oficinaPlace = spot;
    system->ControllerCanvas = ridingControls;
    for (GameObject* o : objsToDeactivate) system->objsToDeactivate.emplace_back(o);

    ui::Canvas* entryCanvas = ui::CreateCanvas("OficinaEntrada");
    entryCanvas->sortingOrder = 4;
    // Shared by the enter and back listeners, which each hold their own copy and test it before
    // the call.
    Ref<game::OficinaSystem> sys = system;
    ui::Button* enter =
        Btn(entryCanvas->transform(), workshopui::kEnter, "OFICINA", {0.5f, 0}, {280, 80}, {0, 170}, [sys] {
            if (sys) sys->EnterOficina(true);
        });
    system->enterOficinaBtn = enter->gameObject();

    ui::Canvas* overlay = ui::CreateCanvas(workshopui::kCanvas);
    // Higher than the entry canvas's 4, so the overlay is drawn over the enter button when both
    // are shown.
    overlay->sortingOrder = 6;
    system->oficinaCanvas = overlay->gameObject();
    Transform* root = overlay->transform();

    ui::Image* panel = Panel(root, "OficinaPainel", {0, 0.5f}, {440, 680}, {20, 0});
    Transform* p = panel->transform();
    Label(p, "OficinaTitulo", "Oficina", 38, {0.5f, 1}, {400, 50}, {0, -14})->bold = true;
    ui::Text* balance = Label(p, "OficinaSaldo", "", 26, {0.5f, 1}, {400, 36}, {0, -64});
    balance->color = ui::theme::kTextDim;
    panel->gameObject()->AddComponent<game::updateMoneyText>()->moneyText = balance;
    ui::ScrollRect* list = ui::CreateScrollList(p, workshopui::kList);
    list->rectTransform()->Place({0.5f, 1}, {410, 440}, {0, -106});
    ui::Text* notice = Label(p, workshopui::kNotice, "", 22, {0.5f, 0}, {410, 56}, {0, 94});
    notice->wrap = true;
    notice->color = {1, 0.6f, 0.45f, 1};
    notice->gameObject()->SetActive(false);

    // On the narrowest layout, 960 units wide, this panel begins at 960 - 20 - 400 = 540 and the
    // left one ends at 20 + 440 = 460, which leaves 80 units between them. Widening either panel
    // eats into that gap.
    ui::Image* selector = Panel(root, workshopui::kSelector, {1, 0.5f}, {400, 520}, {-20, 0});
    Transform* s = selector->transform();
    Label(s, "SeletorTitulo", "Pintura", 32, {0.5f, 1}, {360, 44}, {0, -14})->bold = true;
    // Starts with no options, and none are added in this function.
    ui::Dropdown* slot = ui::CreateDropdown(s, workshopui::kSlot, {});
    slot->rectTransform()->Place({0.5f, 1}, {340, 64}, {0, -66});
    auto* dropdown = slot->gameObject()->AddComponent<game::OficinaDropdownController>();
    ui::ColorPicker* picker = ui::CreateColorPicker(s, workshopui::kPicker);
    // Measured from the panel's foot, the picker reaches 24 + 340 = 364. The dropdown's lower edge
    // is at 520 - 66 - 64 = 390, so 26 units remain between them.
    picker->rectTransform()->Place({0.5f, 0}, {360, 340}, {0, 24});
    auto* link = picker->gameObject()->AddComponent<game::OficinaColorPickerController>();
    // Linked here, not when they wake: the selector panel may first wake when it first shows.
    dropdown->dropdown = slot;
    link->picker = picker;
    game::OficinaShared& shared = game::OficinaShared::Get();
    // Fills each shared entry just when it is empty, so a controller that is already registered
    // keeps its place and this one is then reached through its own widget's listener.
    if (!shared.dropdown) shared.dropdown = dropdown;
    if (!shared.colorPicker) shared.colorPicker = link;
    slot->onValueChanged.AddListener([d = Ref<game::OficinaDropdownController>(dropdown)](int i) {
        if (d) d->SelectMaterial(i);
    });
    picker->onColorChanged.AddListener([l = Ref<game::OficinaColorPickerController>(link)](Color c) {
        if (l) l->ChangeColorFalse(c);
    });

    auto* menu = overlay->gameObject()->AddComponent<game::OficinaMenu>();
    menu->categoriaTemplate = GroupEntry();
    menu->PieceTemplate = PieceEntry();
    // The menu gets the scrolled content object, not the list's outer frame.
    menu->ContentsPanel = list->content->gameObject();
    menu->ColorSelector = selector->gameObject();
    menu->notice = notice;
    Btn(p, workshopui::kBack, "VOLTAR", {0.5f, 0}, {240, 72}, {0, 16}, [sys] {
        if (sys) sys->EnterOficina(false);
    });
    // Hidden after its widgets are linked and registered; the menu keeps a reference through which
    // it can be shown again.
    selector->gameObject()->SetActive(false);
    // Must stay after the assignments to `system` above: the place, the riding controls, the
    // objects to deactivate, the enter button and the overlay. A reference added later in the
    // build belongs above this line too.
    systemObject->SetActive(true);
    return systemObject;
}

}  // namespace content
