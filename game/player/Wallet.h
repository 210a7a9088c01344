#pragma once
// The player's money: the one reader and writer of the stored balance (prefkeys::kMoney, kept as
// a float in reais). Every purchase, reward, bet and payout is one call here, and each is a single
// stored write that happens whole or not at all.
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
    // Purchase or bet. Refuses negative, NaN, infinite and unaffordable amounts.
    static bool Spend(double amount, std::string_view reason);
    // Both: false means nothing changed, with a logged error naming `reason`; true means the new
    // balance is stored.
};

}  // namespace game
