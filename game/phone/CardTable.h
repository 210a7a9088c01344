#pragma once
// The odds and the pay of the phone's slot machine: which card kind a draw of 0..99 gives, and
// what a row of three cards pays.
#include <array>
#include <string_view>

namespace game::cards {

inline constexpr int kKinds = 7;  // card kinds, slots 0..6

// The card slot for a draw r of 0..99:
//   0-9 -> 0, 10-19 -> 3, 20-29 -> 2, 30-39 -> 1, 40-69 -> 4, 70-89 -> 5, 90-99 -> 6.
int SlotForDraw(int r);
// Chance of each slot for one drawn card (sums to 1).
std::array<double, kKinds> SlotChances();

// Times the stake that a row of three cards with these tags adds to the win: 2 for three
// "ferradura", 3 for three "sete", 5 for three "boa", otherwise 0.
int RowMultiplier(std::string_view a, std::string_view b, std::string_view c);
// The multiplier of three cards of one tag ("ferradura" 2, "sete" 3, "boa" 5, others 0).
int TagMultiplier(std::string_view tag);

// What one spin returns per unit of stake, on average, when slot i carries tags[i]: three rows,
// each paying its multiplier when its three independently drawn cards share a paying tag.
double ExpectedReturn(const std::array<std::string_view, kKinds>& tags);

}  // namespace game::cards
