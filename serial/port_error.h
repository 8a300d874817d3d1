#pragma once
// Why a port did not open, as the link error's kind and the system's words: from the error number
// of a failed open, lock or settings call.
#include <string>

#include "link/link_error.h"

namespace kvb {

LinkError PortError(int error, const std::string& devicePath);

// A kind that no error number stands behind (NotATerminal, Multiplexer).
LinkError PortError(LinkErrorKind kind, const std::string& devicePath);

}  // namespace kvb
