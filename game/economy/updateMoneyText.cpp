#include "game/economy/updateMoneyText.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/economy/MoneyFormat.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

void updateMoneyText::Update() {
    if (moneyText) moneyText->text = FormatMoney(PlayerPrefs::GetFloat(prefkeys::kMoney, 0));
}

}  // namespace game
