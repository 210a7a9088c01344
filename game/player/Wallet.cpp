/*
 * Validates an amount, then moves the stored balance inside one atomic change of the preferences.
 * Add, Spend and Purchase differ only in the sign of the delta and in the extra writes they pass
 * on. A refusal at either stage ends in Refuse, which logs it and supplies the false that the
 * caller returns.
 */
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

bool CheckAmount(std::string_view what, double amount, std::string_view reason) {
    // NaN compares false with everything, so the negative test below would let it through.
    if (!std::isfinite(amount)) return Refuse(what, amount, reason, "the amount is not a finite number");
    if (amount < 0) return Refuse(what, amount, reason, "the amount is negative");
    return true;
}

// Moves the balance by `delta` (and stores `deliver`'s writes) in one stored change. The balance
// is read inside the change, under the write lock, so it is the one the new value replaces.
bool Change(std::string_view what, double amount, double delta, std::string_view reason,
            const std::function<bool()>& deliver) {
    std::string why;
    const bool ok = PlayerPrefs::Atomically([&] {
        const double balance = Wallet::Balance();
        // Spending everything is allowed: 50 - 50 leaves 0 and passes, while 50 - 60 gives -10 and
        // is refused.
        if (balance + delta < 0) {
            why = Str("the balance is only ", balance);
            return false;
        }
        // The store keeps floats, so the stored value must be one.
        const float next = static_cast<float>(balance + delta);
        // A sum that is finite as a double can still be too large for a float: 3e38 + 3e38 fits
        // the first but not the second.
        if (!std::isfinite(next)) {
            why = "the balance would overflow";
            return false;
        }
        if (!PlayerPrefs::SetFloat(prefkeys::kMoney, next)) return false;
        // Runs after the new balance is set but within the same change, so a false here drops the
        // payment too.
        if (deliver && !deliver()) {
            why = "what was bought could not be stored; nothing was paid";
            return false;
        }
        return true;
    });
    if (ok) return true;
    // No reason was recorded when SetFloat failed or the change as a whole could not be stored.
    if (why.empty()) why = "the balance could not be stored; it is unchanged";
    return Refuse(what, amount, reason, why);
}

}  // namespace

double Wallet::Balance() {
    return PlayerPrefs::GetFloat(prefkeys::kMoney, 0.0f);
}

// The answer holds only for this moment; Spend and Purchase test the balance again, so their
// results still need checking.
bool Wallet::CanAfford(double amount) {
    return std::isfinite(amount) && amount >= 0 && amount <= Balance();
}

bool Wallet::Add(double amount, std::string_view reason) {
    return CheckAmount("add", amount, reason) && Change("add", amount, amount, reason, nullptr);
}

bool Wallet::Spend(double amount, std::string_view reason) {
    return CheckAmount("spend", amount, reason) && Change("spend", amount, -amount, reason, nullptr);
}

bool Wallet::Purchase(double price, std::string_view reason, const std::function<bool()>& deliver) {
    return CheckAmount("buy", price, reason) && Change("buy", price, -price, reason, deliver);
}

}  // namespace game
