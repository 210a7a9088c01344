/*
 * Writes the balance label every frame but formats the text only when the balance changes.
 */
#include "game/economy/updateMoneyText.h"

#include <cstring>

#include "engine/ui/Text.h"
#include "game/economy/MoneyFormat.h"
#include "game/player/Wallet.h"

using namespace engine;

namespace game {

void updateMoneyText::Update() {
    if (!moneyText) return;
    const float balance = static_cast<float>(Wallet::Balance());
    uint32_t bits;
    std::memcpy(&bits, &balance, sizeof bits);
    // Bits are compared instead of values because a NaN never equals itself and would be formatted
    // every frame; shown_ forces the first formatting.
    if (!shown_ || bits != shownBits_) {
        label_ = FormatMoney(balance);
        shownBits_ = bits;
        shown_ = true;
    }
    moneyText->text = label_;
}

}  // namespace game
