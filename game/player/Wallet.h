#pragma once
// The player's money: the one reader and writer of the stored balance (prefkeys::kMoney, kept as
// a float in reais). Every purchase, reward, bet and payout is one call here, and each is a single
// stored change that happens whole or not at all: the balance is read and written under the store's
// write lock, so neither a killed process nor another process writing at the same time loses money.
#include <functional>
#include <string_view>

namespace game {

class Wallet {
public:
    // The stored balance, read at this moment.
    static double Balance();
    // True when `amount` is finite, >= 0 and no more than the balance.
    static bool CanAfford(double amount);
    // Reward, payout or refund. Refuses negative, NaN and infinite amounts.
    static bool Add(double amount, std::string_view reason);
    // Bet, or a purchase with nothing else to store. Refuses negative, NaN, infinite and
    // unaffordable amounts.
    static bool Spend(double amount, std::string_view reason);
    // A purchase: takes `price` and stores what was bought (the writes `deliver` makes, e.g. an
    // unlock) in one change, so the money is never taken without the goods nor the goods kept
    // without the money. `deliver` returning false (or failing to store) refuses the purchase.
    static bool Purchase(double price, std::string_view reason, const std::function<bool()>& deliver);
    // All of them: false means nothing changed, with a logged error naming `reason`; true means the
    // new balance (and what was bought) is stored.
};

}  // namespace game
