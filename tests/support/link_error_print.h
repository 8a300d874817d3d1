#pragma once
// Readable failure messages for link errors.
#include <ostream>

#include "link/link_error.h"

namespace kvb {

inline void PrintTo(const LinkError& error, std::ostream* out) {
    *out << "{kind " << static_cast<int>(error.kind) << ", \"" << error.subject << "\", \"" << error.systemText << "\"}";
}

}  // namespace kvb
