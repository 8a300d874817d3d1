// Comma text: the port list as one text, and back.
#include <gtest/gtest.h>

#include "serial/port_names.h"

namespace kvb {
namespace {

using Entries = std::vector<std::string>;

struct CommaCase {
    Entries entries;
    std::string text;
};

class CommaText : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaText, JoinsToTheText) { EXPECT_EQ(JoinCommaText(GetParam().entries), GetParam().text); }

TEST_P(CommaText, SplitsBackToTheEntries) { EXPECT_EQ(SplitCommaText(GetParam().text), GetParam().entries); }

INSTANTIATE_TEST_SUITE_P(
    BothWays, CommaText,
    ::testing::Values(CommaCase{{}, ""}, CommaCase{{"ttyS0"}, "ttyS0"},
                      CommaCase{{"ttyS0", "ttyUSB0", "sim-1"}, "ttyS0,ttyUSB0,sim-1"},
                      // Blank, control character, comma and quote call for quotes.
                      CommaCase{{"my port"}, "\"my port\""}, CommaCase{{"a\tb"}, "\"a\tb\""},
                      CommaCase{{"a,b", "c"}, "\"a,b\",c"}, CommaCase{{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                      CommaCase{{"\""}, "\"\"\"\""},
                      // Letters beyond ASCII do not.
                      CommaCase{{"odłączony", "ttyS0"}, "odłączony,ttyS0"},
                      // Empty entries keep their place.
                      CommaCase{{""}, "\"\""}, CommaCase{{"a", ""}, "a,\"\""}, CommaCase{{"", "a"}, "\"\",a"}));

struct SplitCase {
    std::string text;
    Entries entries;
};

class CommaTextSplitOnly : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommaTextSplitOnly, Parses) { EXPECT_EQ(SplitCommaText(GetParam().text), GetParam().entries); }

INSTANTIATE_TEST_SUITE_P(
    LooseInput, CommaTextSplitOnly,
    ::testing::Values(// The port list's text when there is no port at all: a trailing comma, one empty entry.
                      SplitCase{"odłączony,", {"odłączony", ""}}, SplitCase{",", {"", ""}}, SplitCase{"a,,b", {"a", "", "b"}},
                      SplitCase{"odłączony,ttyS0,", {"odłączony", "ttyS0", ""}},
                      // Unquoted blanks stay inside the entry.
                      SplitCase{"a b,c", {"a b", "c"}},
                      // An unclosed quote runs to the end, commas included.
                      SplitCase{"\"a,b", {"a,b"}}, SplitCase{"x,\"", {"x", ""}},
                      // Text after a closing quote is kept.
                      SplitCase{"\"a\"b,c", {"ab", "c"}}));

}  // namespace
}  // namespace kvb
