#include "game/player/Wallet.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {
namespace {

bool Refuse(std::string_view what, double amount, std::string_view reason, std::string_view why) {
    Debug::LogError(Str("Wallet: refused to ", what, " ", amount, " for '", reason, "': ", why));
    return false;
}

// Stores `next` as the balance; the store keeps floats, so the stored value must be one.
bool Store(double next, std::string_view what, double amount, std::string_view reason) {
    const float stored = static_cast<float>(next);
    if (!std::isfinite(stored)) return Refuse(what, amount, reason, "the balance would overflow");
    if (!PlayerPrefs::SetFloat(prefkeys::kMoney, stored))
        return Refuse(what, amount, reason, "the balance could not be stored; it is unchanged");
    return true;
}

}  // namespace

double Wallet::Balance() {
    return PlayerPrefs::GetFloat(prefkeys::kMoney, 0.0f);
}

bool Wallet::CanAfford(double amount) {
    return std::isfinite(amount) && amount >= 0 && amount <= Balance();
}

bool Wallet::Add(double amount, std::string_view reason) {
    if (!std::isfinite(amount)) return Refuse("add", amount, reason, "the amount is not a finite number");
    if (amount < 0) return Refuse("add", amount, reason, "the amount is negative");
    return Store(Balance() + amount, "add", amount, reason);
}

bool Wallet::Spend(double amount, std::string_view reason) {
    if (!std::isfinite(amount)) return Refuse("spend", amount, reason, "the amount is not a finite number");
    if (amount < 0) return Refuse("spend", amount, reason, "the amount is negative");
    const double balance = Balance();
    if (amount > balance) return Refuse("spend", amount, reason, Str("the balance is only ", balance));
    return Store(balance - amount, "spend", amount, reason);
}

}  // namespace game
