/*
 * Offers an enter button near the workshop spot and handles requests to enter and leave. Update
 * looks up the local bike each frame and shows the button by distance, isOnShop and fall state.
 * EnterOficina(true) sets the bike's isOnShop flag, and OficinaController does the actual switch
 * in response. EnterOficina(false) goes back one level: from a piece list to the groups, otherwise
 * out of the workshop.
 */
#include "game/workshop/OficinaSystem.h"

#include "game/workshop/OficinaController.h"
#include "game/workshop/OficinaDropdownController.h"
#include "game/workshop/OficinaMenu.h"
#include "game/workshop/OficinaSave.h"

using namespace engine;

namespace game {

OficinaSystem* OficinaSystem::Instance() {
    return OficinaShared::Get().system.get();
}

void OficinaSystem::Awake() {
    OficinaShared& shared = engine().module<OficinaShared>();
    if (!shared.system) shared.system = this;
    if (oficinaCanvas) oficinaCanvas->SetActive(false);
}

void OficinaSystem::Start() {
    if (!oficinaPlace) Debug::LogError("OficinaSystem has no oficinaPlace; set the workshop spot");
    if (!enterOficinaBtn) Debug::LogError("OficinaSystem has no enterOficinaBtn; set the enter button");
    if (enterOficinaBtn) enterOficinaBtn->SetActive(false);
}

void OficinaSystem::OnDestroy() {
    OficinaShared* shared = engine().findModule<OficinaShared>();
    if (shared && shared->system.get() == this) shared->system = nullptr;
}

void OficinaSystem::Update() {
    OficinaController* owner = OficinaController::Owner();
    if (!owner) {
        if (enterOficinaBtn && enterOficinaBtn->activeSelf()) enterOficinaBtn->SetActive(false);
        return;
    }
    // Fetched on first need, because the local bike may start later than this component.
    if (!mt) mt = owner->GetComponent<MotoStatus>();
    if (!enterOficinaBtn || !oficinaPlace) return;
    float distance = (oficinaPlace->transform()->position() - owner->transform()->position()).magnitude();
    // A bike without a MotoStatus counts as not fallen.
    bool fallen = mt && mt->dislodged.value();
    bool show = distance < kEnterDistance && !owner->isOnShop.value() && !fallen;
    // Touches the button only when its state has to change, not on each frame.
    if (enterOficinaBtn->activeSelf() != show) enterOficinaBtn->SetActive(show);
}

void OficinaSystem::EnterOficina(bool value) {
    OficinaController* owner = OficinaController::Owner();
    if (!owner) {
        Debug::LogError("EnterOficina: there is no local bike");
        return;
    }
    OficinaShared& shared = engine().module<OficinaShared>();
    if (value) {
        owner->isOnShop.setValue(true);
        for (auto& o : objsToDeactivate)
            if (o) o->SetActive(false);
        return;
    }
    OficinaMenu* menu = shared.menu.get();
    if (menu && menu->onPieces) {
        OficinaDropdownController* dropdown = shared.dropdown.get();
        // The colours are published and the loadout stored before the list is replaced. isOnShop
        // stays true, so leaving takes a second call, made from the group list.
        if (dropdown && dropdown->piece) dropdown->piece->ColorsUpdate();
        OficinaSave::Store(*owner);
        menu->GetCategorias();
        OficinaController::ResetCamera();
        return;
    }
    owner->isOnShop.setValue(false);
    for (auto& o : objsToDeactivate)
        if (o) o->SetActive(true);
}

}  // namespace game
