// A language's sentence for a link error, its marks filled in.
#include "connect/link_error_words.h"

#include <gtest/gtest.h>

namespace kvb {
namespace {

constexpr LinkErrorSentence kSentences[] = {
    {LinkErrorKind::ConnectFailed, "{subject}: {system} {subject}"},
    {LinkErrorKind::NoPermission, "join {group} {unknown}"},
};

TEST(WordLinkError, FillsEachMarkOfTheKindsSentence) {
    const struct {
        LinkError error;
        std::string text;
    } cases[] = {
        {{LinkErrorKind::ConnectFailed, "h:1", "refused"}, "h:1: refused h:1"},
        // A mark within what is filled in (a typed host) is the user's text, not a mark.
        {{LinkErrorKind::ConnectFailed, "{system}", "refused"}, "{system}: refused {system}"},
        {{LinkErrorKind::NoPermission, "/dev/kvb-no-such-device", "denied"}, "join dialout {unknown}"},
        {{LinkErrorKind::PortBusy, "/dev/x", "busy"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WordLinkError(c.error, kSentences), c.text) << c.text;
}

}  // namespace
}  // namespace kvb
