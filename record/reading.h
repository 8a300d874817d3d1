#pragma once
// One register's reading in one tick: nothing (the read failed), a number, or a text.
#include <string>
#include <variant>

namespace kvb {

using Reading = std::variant<std::monostate, double, std::string>;

}  // namespace kvb
