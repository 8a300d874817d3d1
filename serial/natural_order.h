#pragma once
// Ordering of port names as people count: ttyS2 before ttyS10.
#include <string_view>

namespace kvb {

// Runs of digits compare by their value, everything else byte by byte.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace kvb
