#pragma once
// Why a link did not open, in the tool's words (English), with the system's own words in brackets
// where a system error lies behind it.
#include <string>

#include "link/link_error.h"

namespace kvb::cli {

// Empty for LinkErrorKind::None. Permission denied names the device's group that the user has to
// join.
std::string LinkErrorText(const LinkError& error);

}  // namespace kvb::cli
