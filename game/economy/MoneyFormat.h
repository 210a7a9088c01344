#pragma once
// The text of every "R$ " balance label: the balance widened to a double, rounded to 2 decimals
// with ties to the even neighbour, in the shortest general form, "," as the decimal mark.
//   0 -> "R$ 0", 37.5 -> "R$ 37,5", 12.345 -> "R$ 12,35", 0.125 -> "R$ 0,12"
#include <string>

namespace game {

std::string FormatMoney(float balance);

}  // namespace game
