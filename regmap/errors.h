#pragma once
// Errors that end a user action. Messages are UTF-8 and are shown to the user as they stand.
#include <stdexcept>
#include <string>

namespace kvb {

// Ends the user action that met it before anything is sent; what front ends catch and show.
class ActionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that does not convert to a number ("'%s' is not a valid integer value").
class ConversionError : public ActionRefused {
public:
    using ActionRefused::ActionRefused;
};

// A map file that cannot be opened or read.
class MapLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request that the frame cannot carry; nothing is sent.
class RequestError : public ActionRefused {
public:
    using ActionRefused::ActionRefused;
};

}  // namespace kvb
