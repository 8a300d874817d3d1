#pragma once
// Errors that end a user action. Messages are UTF-8 and are shown to the user as they stand.
#include <stdexcept>
#include <string>

namespace kvb {

// A text that does not convert to a number ("'%s' is not a valid integer value").
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A map file that cannot be opened or read.
class MapLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request that the frame cannot carry; nothing is sent.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kvb
