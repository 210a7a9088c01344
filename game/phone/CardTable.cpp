/*
 * Turns a draw into a card slot and a row's tags into a multiplier, and works out the average
 * return from the same two functions, so a change to the odds or the pay carries into
 * ExpectedReturn.
 */
#include "game/phone/CardTable.h"

namespace game::cards {

int SlotForDraw(int r) {
    if (r < 10) return 0;
    if (r < 20) return 3;
    if (r < 30) return 2;
    if (r < 40) return 1;
    if (r < 70) return 4;
    if (r < 90) return 5;
    return 6;
}

std::array<double, kKinds> SlotChances() {
    std::array<double, kKinds> p{};
    // Counts all 100 draws through SlotForDraw instead of repeating its limits; slot 4 gets 30
    // draws, so 0.30.
    for (int r = 0; r < 100; ++r) p[static_cast<size_t>(SlotForDraw(r))] += 0.01;
    return p;
}

int TagMultiplier(std::string_view tag) {
    if (tag == "ferradura") return 2;
    if (tag == "sete") return 3;
    if (tag == "boa") return 5;
    return 0;
}

int RowMultiplier(std::string_view a, std::string_view b, std::string_view c) {
    return a == b && b == c ? TagMultiplier(a) : 0;
}

double ExpectedReturn(const std::array<std::string_view, kKinds>& tags) {
    // A row pays when its three cards carry the same paying tag; several slots may share a tag.
    std::array<double, kKinds> p = SlotChances();
    double perRow = 0;
    for (std::string_view tag :
         {std::string_view("ferradura"), std::string_view("sete"), std::string_view("boa")}) {
        double q = 0;
        for (int i = 0; i < kKinds; ++i)
            if (tags[static_cast<size_t>(i)] == tag) q += p[static_cast<size_t>(i)];
        // Three independent cards give q cubed: a "sete" only in slot 5 (0.2) adds 3 * 0.008 =
        // 0.024 per row.
        perRow += TagMultiplier(tag) * q * q * q;
    }
    return 3 * perRow;
}

}  // namespace game::cards
