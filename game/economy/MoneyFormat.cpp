#include "game/economy/MoneyFormat.h"

#include <charconv>
#include <cmath>

#include "engine/core/FloatChars.h"

namespace game {
namespace {

// The shortest text that reads back as `v`: plain digits below 1e15, exponent form above.
std::string General(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "\xE2\x88\x9E" : "-\xE2\x88\x9E";
    bool large = std::fabs(v) >= 1e15;
    std::string s =
        engine::FloatChars(v, large ? engine::FloatFormat::Scientific : engine::FloatFormat::Fixed);
    if (large) {
        // "1e+15" -> "1E+15"
        if (auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
    }
    return s;
}

}  // namespace

std::string FormatMoney(float balance) {
    // Scaling then rounding to nearest even (the default rounding mode) gives the ties-to-even
    // rounding at 2 decimals.
    double rounded = std::nearbyint(static_cast<double>(balance) * 100.0) / 100.0;
    if (!std::isfinite(static_cast<double>(balance))) rounded = balance;
    std::string text = General(rounded);
    for (char& c : text)
        if (c == '.') c = ',';
    return "R$ " + text;
}

}  // namespace game
