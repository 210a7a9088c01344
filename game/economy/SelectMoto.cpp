/*
 * Every change of the shown bike passes through MoveIndex, which updates objects, panels, button
 * and stored index together; Start and UnlockMoto call it with 0 to redraw the current bike. Two
 * stored indexes are kept apart: kSelected follows browsing, while kIdBike changes only in
 * MotoSelect, which refuses a locked bike. Start must load the unlock flags before its redraw,
 * because IsLocked reads them.
 */
#include "game/economy/SelectMoto.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void SelectMoto::Start() {
    for (size_t i = 0; i < bikes.size(); ++i)
        bikes[i].isUnlocked = PlayerPrefs::GetInt(UnlockKey(static_cast<int>(i)), 0) == 1;
    SelectedIndexBike = PlayerPrefs::GetInt(prefkeys::kSelected, 0);
    if (SelectedIndexBike < 0 || SelectedIndexBike >= static_cast<int>(bikes.size())) {
        // A list made shorter after the value was stored: start at the first bike.
        Debug::LogError(Str("Selected ", SelectedIndexBike, " is not a bike of the garage (", bikes.size(),
                            " bikes); showing bike 0"));
        SelectedIndexBike = 0;
    }
    if (!bikes.empty())
        MoveIndex(0);
    else
        Debug::LogError(Str("SelectMoto on ", gameObject()->name, " has no bikes"));
    Application::setTargetFrameRate(60);
}

bool SelectMoto::IsLocked(int index) const {
    if (index < 0 || index >= static_cast<int>(bikes.size())) return false;
    const Bike& b = bikes[static_cast<size_t>(index)];
    return b.needToUnlock && !b.isUnlocked;
}

void SelectMoto::MoveIndex(int amount) {
    if (bikes.empty()) return;
    int previous = SelectedIndexBike;
    int target = previous + amount;
    // A step past either end stays put instead of wrapping: with 3 bikes, index 2 plus 1 gives 3,
    // which is above 2, so target goes back to 2.
    if (target < 0 || target > static_cast<int>(bikes.size()) - 1) target = previous;
    SelectedIndexBike = target;
    Debug::Log(std::to_string(previous));
    // Hiding comes before showing: with a step of 0 both lines act on the same object, and the
    // reverse order would leave it hidden.
    if (auto& o = bikes[static_cast<size_t>(previous)].bikeObj) o->SetActive(false);
    if (auto& o = bikes[static_cast<size_t>(target)].bikeObj) o->SetActive(true);
    // All panels are cleared first because the previous bike may have shown a different one from
    // this bike's.
    for (auto& p : SubscribePanels)
        if (p) p->SetActive(false);
    bool locked = IsLocked(target);
    Debug::Log(locked ? "True" : "False");
    int panel = bikes[static_cast<size_t>(target)].PanelSelected;
    if (panel >= 0 && panel < static_cast<int>(SubscribePanels.size())) {
        if (auto& p = SubscribePanels[static_cast<size_t>(panel)]) p->SetActive(locked);
    } else if (locked) {
        Debug::LogError(
            Str("Bike ", target, " names unlock panel ", panel, ", which SubscribePanels does not have"));
    }
    if (SelectBtn) {
        if (auto* b = SelectBtn->GetComponent<ui::Button>()) b->interactable = !locked;
    }
    PlayerPrefs::SetInt(prefkeys::kSelected, SelectedIndexBike);
}

void SelectMoto::UnlockMoto(const std::string& link) {
    Debug::Log("Unlocked!");
    if (bikes.empty()) return;
    bikes[static_cast<size_t>(SelectedIndexBike)].isUnlocked = true;
    PlayerPrefs::SetInt(UnlockKey(SelectedIndexBike), 1);
    // The flag is already set, so this redraw finds the bike unlocked, hides its panel and lets
    // the select button react.
    MoveIndex(0);
    Application::OpenURL(link);
}

void SelectMoto::MotoSelect() {
    // The button does not react while the bike is locked; a call from code is held to the same rule.
    if (IsLocked(SelectedIndexBike)) {
        Debug::LogError(Str("Bike ", SelectedIndexBike, " is locked and cannot be chosen"));
        return;
    }
    PlayerPrefs::SetInt(prefkeys::kIdBike, SelectedIndexBike);
}

void SelectMoto::PlayGame() {
    PlayerPrefs::SetInt(prefkeys::kMode, 2);
    SceneManager::LoadScene(kPlayScene);
}

}  // namespace game
