#include "game/economy/updateMoneyText.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/economy/MoneyFormat.h"

using namespace engine;

namespace game {

void updateMoneyText::Update() {
    if (moneyText) moneyText->text = FormatMoney(PlayerPrefs::GetFloat("Money", 0));
}

}  // namespace game
