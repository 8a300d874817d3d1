#pragma once
// A link error in a language's words: the language gives one sentence per kind, in which
// {subject} (the device path, HOST:PORT, the port text or the mode text), {system} (the system's
// own words) and {group} (the group owning the device, which a user joins to be let in) are
// filled in. The words live with each program; this only fills them in.
#include <span>
#include <string>
#include <string_view>

#include "link/link_error.h"

namespace kvb {

struct LinkErrorSentence {
    LinkErrorKind kind;
    std::string_view sentence;
};

// The sentence of `error`'s kind, filled in; empty for a kind the table leaves out (None).
std::string WordLinkError(const LinkError& error, std::span<const LinkErrorSentence> sentences);

}  // namespace kvb
