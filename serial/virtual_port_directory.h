#pragma once
// Whether the directory of published virtual ports may be trusted.
#include <string>

namespace kvb {

// The directory exists, belongs to this user and nobody else may write in it, so no one else
// can slip a link to some other device into the port list.
bool IsTrustedPortDirectory(const std::string& directory);

}  // namespace kvb
