#include "game/economy/updateMoneyText.h"

#include "engine/ui/Text.h"
#include "game/economy/MoneyFormat.h"
#include "game/player/Wallet.h"

using namespace engine;

namespace game {

void updateMoneyText::Update() {
    if (moneyText) moneyText->text = FormatMoney(static_cast<float>(Wallet::Balance()));
}

}  // namespace game
