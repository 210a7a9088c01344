#pragma once
// The garage: steps through the bikes one at a time, shows the current bike, the unlock panel of a
// locked one (with the select button not reacting), unlocks for good and stores the choice.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/player/PrefKeys.h"

namespace game {

struct Bike {
    engine::Ref<engine::GameObject> bikeObj;  // shown while this bike is the current one
    bool needToUnlock = false;                // starts locked
    bool isUnlocked = false;                  // rebuilt from "bikeUnlocked<i>" at start
    int PanelSelected = 0;                    // index into SubscribePanels shown while locked
};

class SelectMoto : public engine::MonoBehaviour {
public:
    std::vector<Bike> bikes;  // garage order: the same order as every other bike list
    int SelectedIndexBike = 0;
    std::vector<engine::Ref<engine::GameObject>> SubscribePanels;
    engine::Ref<engine::GameObject> SelectBtn;  // carries the select button

    static constexpr int kPlayScene = 2;

    void Start() override;
    void MoveIndex(int amount);
    void UnlockMoto(const std::string& link);
    void MotoSelect();
    void PlayGame();

    bool IsLocked(int index) const;
    static std::string UnlockKey(int index) { return prefkeys::BikeUnlocked(index); }
};

}  // namespace game
