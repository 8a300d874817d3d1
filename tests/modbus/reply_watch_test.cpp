// The read of one reply, arrival by arrival: where an adapter's echo is set aside, which frame
// ends the read, and what the exchange teaches about the adapter.
#include "modbus/reply_watch.h"

#include <gtest/gtest.h>

#include "tests/modbus/frame_bytes.h"

namespace kvb {
namespace {

using test::Bytes;
using test::RequestOf;
using test::WithCrc;
using Step = ReadWatch::Step;

// Read of one register at 4 from slave 1; its echo is 8 bytes and its reply kReadReply 7, so the
// two never look alike.
const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x04, 0x00, 0x01});
const Bytes kReadReply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});
// A read of 0x0300: its echo looks like a read reply with byte count 3.
const Bytes kRead0300 = WithCrc({0x01, 0x03, 0x03, 0x00, 0x00, 0x01});
// Reply to the 0x0300 read, with byte count 2 where the echo has 3.
const Bytes kRead0300Reply = WithCrc({0x01, 0x03, 0x02, 0x12, 0x34});
const Bytes kWrite = WithCrc({0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2});
// Exception reply to the write: function 0x86 with exception code 4.
const Bytes kWriteRefused = WithCrc({0x01, 0x86, 0x04});
const Bytes kReset = {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B};
// Its echo is 13 bytes and its reply, kMultipleWriteReply, 8, so echo and reply differ in length.
const Bytes kMultipleWrite = WithCrc({0x01, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x00, 0x3F, 0xC0});
const Bytes kMultipleWriteReply = WithCrc({0x01, 0x10, 0x00, 0x10, 0x00, 0x02});
// A broadcast to slave 0, which gets no reply, so any copy of it can only be an echo.
const Bytes kBroadcastWrite = WithCrc({0x00, 0x06, 0x00, 0x0A, 0x04, 0xD2});

// Concatenates two frames as if they arrived together in one read.
Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

// Bytes from index from up to, but not including, to, for splitting one frame across arrivals.
Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) { return Bytes(bytes.begin() + from, bytes.begin() + to); }

// echoBefore is what is known about the adapter's echo before the exchange. echoAfter is what the
// watch must have left in that same variable by the end.
struct WatchCase {
    const char* label;
    Bytes request;
    LocalEcho echoBefore;
    std::vector<Bytes> arrivals;
    std::vector<Step> steps;  // one per arrival
    std::size_t echoLength;   // what Settle sets aside
    LocalEcho echoAfter;
};

// Names the case in test listings.
void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.label; }

class ReplyWatchTable : public testing::TestWithParam<WatchCase> {};

TEST_P(ReplyWatchTable, SetsTheEchoAsideAndEndsOnTheReplyOnly) {
    const WatchCase& c = GetParam();
    const RequestFrame request = RequestOf(c.request);
    LocalEcho echo = c.echoBefore;
    // The watch is given the local echo variable and updates it in place, which is why echo itself
    // is compared after Settle.
    ReplyWatch watch(request, echo);
    Bytes received;
    std::vector<Step> steps;
    // Each arrival is appended and Look sees the whole buffer received so far, not only the new
    // bytes, so it yields one Step per arrival.
    for (const Bytes& arrival : c.arrivals) {
        received.insert(received.end(), arrival.begin(), arrival.end());
        steps.push_back(watch.Look(received.data(), received.size()));
    }
    EXPECT_EQ(steps, c.steps);
    // Settle gets the final buffer and returns how many leading bytes it sets aside as the
    // request's echo.
    EXPECT_EQ(watch.Settle(received.data(), received.size()), c.echoLength);
    EXPECT_EQ(echo, c.echoAfter);
}

// Short names for the three LocalEcho states the table uses.
constexpr auto kUnknown = LocalEcho::Unknown;
constexpr auto kPresent = LocalEcho::Present;
constexpr auto kAbsent = LocalEcho::Absent;

// A copy of a read request cannot be its reply, so it ends as EchoEnded, is set aside, and teaches
// Present even where Absent was known. For a single write or reset with Unknown, one copy is
// ambiguous: nothing is set aside and Unknown stays. A second copy or a refusal after it proves
// the first was an echo. Present makes a lone copy an echo that is no reply, while Absent makes it
// the reply. A stray leading byte or another slave's reply keeps More throughout.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, ReplyWatchTable,
    testing::Values(
        WatchCase{"read_reply", kRead, kUnknown, {kReadReply}, {Step::Whole}, 0, kAbsent},
        WatchCase{"read_reply_in_pieces", kRead, kUnknown, {Part(kReadReply, 0, 3), Part(kReadReply, 3, 7)},
                  {Step::More, Step::Whole}, 0, kAbsent},
        WatchCase{"read_echo_then_reply", kRead, kUnknown, {kRead, kReadReply}, {Step::EchoEnded, Step::Whole}, 8, kPresent},
        WatchCase{"read_echo_in_pieces", kRead, kUnknown, {Part(kRead, 0, 4), Part(kRead, 4, 8), kReadReply},
                  {Step::More, Step::EchoEnded, Step::Whole}, 8, kPresent},
        WatchCase{"read_echo_and_reply_at_once", kRead, kUnknown, {Join(kRead, kReadReply)}, {Step::Whole}, 8, kPresent},
        WatchCase{"read_echo_alone", kRead, kUnknown, {kRead}, {Step::EchoEnded}, 8, kPresent},
        WatchCase{"read_0300_echo_is_no_reply", kRead0300, kUnknown, {kRead0300, kRead0300Reply},
                  {Step::EchoEnded, Step::Whole}, 8, kPresent},
        WatchCase{"read_echo_on_a_line_known_not_to_echo", kRead, kAbsent, {kRead, kReadReply},
                  {Step::EchoEnded, Step::Whole}, 8, kPresent},
        WatchCase{"read_stray_byte_first", kRead, kUnknown, {{0x00}, kReadReply}, {Step::More, Step::More}, 0, kUnknown},
        WatchCase{"read_reply_from_another_slave", kRead, kUnknown, {WithCrc({0x02, 0x03, 0x02, 0x00, 0x2A})},
                  {Step::More}, 0, kUnknown},
        WatchCase{"write_on_a_line_known_not_to_echo", kWrite, kAbsent, {kWrite}, {Step::Whole}, 0, kAbsent},
        WatchCase{"write_one_copy_is_the_reply", kWrite, kUnknown, {kWrite}, {Step::EchoEnded}, 0, kUnknown},
        WatchCase{"write_two_copies_are_echo_and_reply", kWrite, kUnknown, {kWrite, kWrite},
                  {Step::EchoEnded, Step::Whole}, 8, kPresent},
        WatchCase{"write_copy_and_refusal", kWrite, kUnknown, {kWrite, kWriteRefused}, {Step::EchoEnded, Step::Whole}, 8,
                  kPresent},
        WatchCase{"write_copy_and_noise_teaches_nothing", kWrite, kUnknown, {kWrite, {0x00}},
                  {Step::EchoEnded, Step::More}, 8, kUnknown},
        WatchCase{"write_echo_and_refusal", kWrite, kPresent, {kWrite, kWriteRefused}, {Step::EchoEnded, Step::Whole}, 8,
                  kPresent},
        WatchCase{"write_echo_alone_is_no_reply", kWrite, kPresent, {kWrite}, {Step::EchoEnded}, 8, kPresent},
        WatchCase{"reset_one_copy_is_the_reply", kReset, kUnknown, {kReset}, {Step::EchoEnded}, 0, kUnknown},
        WatchCase{"reset_echo_and_reply", kReset, kPresent, {kReset, kReset}, {Step::EchoEnded, Step::Whole}, 8, kPresent},
        WatchCase{"multiple_write_echo_and_reply", kMultipleWrite, kPresent, {kMultipleWrite, kMultipleWriteReply},
                  {Step::EchoEnded, Step::Whole}, 13, kPresent},
        WatchCase{"multiple_write_reply", kMultipleWrite, kUnknown, {kMultipleWriteReply}, {Step::Whole}, 0, kUnknown},
        WatchCase{"broadcast_copy_is_never_a_reply", kBroadcastWrite, kUnknown, {kBroadcastWrite}, {Step::EchoEnded}, 8,
                  kUnknown}),
    [](const testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.label); });

// The expected length follows the request, as ExpectedReplyLength gives it.
TEST(ReplyWatch, ExpectsTheRequestsReplyLength) {
    LocalEcho echo = LocalEcho::Unknown;
    // One echo variable serves both watches; neither Look nor Settle is called here.
    const RequestFrame read = RequestOf(kRead);
    EXPECT_EQ(ReplyWatch(read, echo).ExpectedLength(), 7U);
    const RequestFrame broadcast = RequestOf(kBroadcastWrite);
    // A broadcast expects no reply, so the watch reports 0.
    EXPECT_EQ(ReplyWatch(broadcast, echo).ExpectedLength(), 0U);
}

}  // namespace
}  // namespace kvb
