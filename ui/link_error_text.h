#pragma once
// Why a link did not open, in the window's words, with the system's own words in brackets where a
// system error lies behind it.
#include <QString>

#include "link/link_error.h"

namespace kvb {

// Empty for LinkErrorKind::None. Permission denied names the device's group that the user has to
// join.
QString LinkErrorText(const LinkError& error);

}  // namespace kvb
