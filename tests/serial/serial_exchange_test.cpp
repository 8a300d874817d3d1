// One request and its reply over a real pseudo-terminal, the device played on the master side.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "serial/serial_link.h"
#include "tests/support/pty_pair.h"

namespace kvb {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using Clock = std::chrono::steady_clock;

// The peer in Answer reads exactly this many bytes before it replies, so a test that sends
// something of another length cannot use Answer.
const Bytes kRequest{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
// Seven bytes long; SevenBytesComplete and EchoFirst count against this length.
const Bytes kReply{0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};

// Wall-clock time of `step` on the steady clock, cut to whole milliseconds. Tests bound it from
// both sides: a lower bound shows a time-out was really waited out, an upper bound shows it was
// not overrun.
template <typename Step>
std::chrono::milliseconds Timed(Step step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Counts up from `first` and wraps through the uint8_t cast; Pattern(3, 0xFE) gives FE FF 00.
// Because neighbours differ, a shifted, doubled or cut transfer shows up in a comparison.
Bytes Pattern(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

class Exchange : public ::testing::Test {
protected:
    // Timeout fields in order: read interval, read total multiplier, read total constant, write
    // multiplier, write constant. Here that is a 30 ms gap limit and a 40 ms read total; tests
    // needing other limits call SetTimeouts again.
    void SetUp() override {
        ASSERT_TRUE(link_.Open(pair_.SlavePath(), "19200,n,8,1"));
        ASSERT_TRUE(link_.SetTimeouts({30, 0, 40, 0, 30}));
    }
    void TearDown() override {
        // Joined before the members go: a joinable std::thread being destroyed calls
        // std::terminate, and the peer still uses pair_.
        if (peer_.joinable()) peer_.join();
        link_.Close();
    }

    // The device: takes the request, then answers with the pieces, `gap` apart.
    void Answer(std::vector<Bytes> pieces, std::chrono::milliseconds gap = 0ms) {
        // The peer waits up to 2 s for the whole request first, so no reply byte can reach the
        // slave before Send has written. Only one peer may exist at a time: assigning over a
        // joinable peer_ terminates, so a second Answer needs FinishPeer first.
        peer_ = std::thread([this, pieces = std::move(pieces), gap] {
            pair_.Read(kRequest.size(), 2s);
            pair_.WritePieces(pieces, gap);
        });
    }

    void Send(const Bytes& request = kRequest) {
        ASSERT_EQ(link_.Write(request.data(), static_cast<std::uint16_t>(request.size())), request.size());
    }

    // After this every byte the peer wrote is in the pseudo-terminal, and peer_ is free for the
    // next Answer.
    void FinishPeer() { peer_.join(); }

    // Only the first BytesRead bytes count; the rest of the reply buffer is left over from
    // clearing.
    Bytes Received() const { return Bytes(link_.ReplyBuffer().begin(), link_.ReplyBuffer().begin() + link_.Com().BytesRead); }

    // Checks the whole buffer, not just BytesRead, to prove that Write or a failed Read zeroed it.
    bool ReplyIsZero() const {
        return std::all_of(link_.ReplyBuffer().begin(), link_.ReplyBuffer().end(), [](std::uint8_t b) { return b == 0; });
    }

    SerialLink link_;
    test::PtyPair pair_;
    std::thread peer_;
};

TEST_F(Exchange, WriteSendsExactlyTheRequestAndClearsBothBuffers) {
    // A 40-byte request first, so that SentBuffer holds bytes beyond 8 that the next Write must
    // clear.
    const Bytes longer = Pattern(40, 0x80);
    Send(longer);
    EXPECT_EQ(pair_.Read(longer.size(), 1s), longer);

    // Junk in the reply buffer, which the next Write must zero.
    std::fill(link_.ReplyBuffer().begin(), link_.ReplyBuffer().end(), 0xEE);
    Send();
    EXPECT_EQ(link_.Com().BytesWritten, kRequest.size());
    // Asking for 9 bytes and getting 8 shows nothing extra went out.
    EXPECT_EQ(pair_.Read(kRequest.size() + 1, 200ms), kRequest);
    EXPECT_TRUE(ReplyIsZero());
    EXPECT_TRUE(std::equal(kRequest.begin(), kRequest.end(), link_.SentBuffer().begin()));
    // Past the 8 request bytes the sent buffer is zero, so the earlier 40-byte tail did not
    // survive.
    EXPECT_TRUE(std::all_of(link_.SentBuffer().begin() + kRequest.size(), link_.SentBuffer().end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Exchange, WriteAboveTheBufferSizeSendsNothing) {
    // One byte over kSerialBufferSize: the whole Write is refused and returns 0, not a cut-down
    // send. Exactly kSerialBufferSize still goes out.
    const Bytes tooLong = Pattern(kSerialBufferSize + 1, 0);
    EXPECT_EQ(link_.Write(tooLong.data(), static_cast<std::uint16_t>(tooLong.size())), 0);
    EXPECT_TRUE(pair_.Read(1, 100ms).empty());

    const Bytes full = Pattern(kSerialBufferSize, 0);
    EXPECT_EQ(link_.Write(full.data(), static_cast<std::uint16_t>(full.size())), kSerialBufferSize);
    EXPECT_EQ(pair_.Read(full.size(), 1s), full);
}

TEST_F(Exchange, ReplyInTwoPiecesIsOneRead) {
    // The 10 ms gap between the 3- and 4-byte pieces is well under the 100 ms interval, so one
    // Read collects all 7 bytes.
    ASSERT_TRUE(link_.SetTimeouts({100, 0, 1000, 0, 100}));
    Answer({Bytes(kReply.begin(), kReply.begin() + 3), Bytes(kReply.begin() + 3, kReply.end())}, 10ms);
    Send();
    EXPECT_TRUE(link_.Read());
    EXPECT_EQ(Received(), kReply);
}

TEST_F(Exchange, PieceAfterAGapLongerThanTheIntervalIsLeftOutAndPurgedLater) {
    // The 300 ms gap is ten times the 30 ms interval, so the read ends after 1 2 3. The 2000 ms
    // total never comes into play.
    ASSERT_TRUE(link_.SetTimeouts({30, 0, 2000, 0, 100}));
    Answer({Bytes{1, 2, 3}, Bytes{4, 5, 6}}, 300ms);
    Send();
    EXPECT_TRUE(link_.Read());
    EXPECT_EQ(Received(), (Bytes{1, 2, 3}));
    FinishPeer();  // the late piece is in by now, unread

    Answer({kReply});
    Send();
    link_.Read();
    // An exact match shows that 4 5 6, waiting unread in the pseudo-terminal, were thrown away by
    // the next Write and not put in front of this reply.
    EXPECT_EQ(Received(), kReply);
}

TEST_F(Exchange, ReplyUnderTheToolsTimeoutsIsReadWhole) {
    Answer({kReply});
    Send();
    const auto took = Timed([&] { EXPECT_TRUE(link_.Read()); });
    EXPECT_EQ(Received(), kReply);
    // The 7 bytes arrive together, then the read waits out the 30 ms interval after the last one;
    // 25 ms allows for timer slack.
    EXPECT_GE(took, 25ms);
    EXPECT_LT(took, 500ms);
}

TEST_F(Exchange, StreamLongerThanTheTotalIsCut) {
    // A byte every 20 ms never lets the 100 ms interval expire, so only the 150 ms total can end
    // the read, after about 7 of the 30 bytes.
    ASSERT_TRUE(link_.SetTimeouts({100, 0, 150, 0, 100}));
    Answer(std::vector<Bytes>(30, Bytes{0x55}), 20ms);  // 0.6 s of bytes
    Send();
    const auto took = Timed([&] { EXPECT_TRUE(link_.Read()); });
    EXPECT_GE(took, 140ms);
    EXPECT_LT(took, 700ms);
    EXPECT_GE(link_.Com().BytesRead, 2u);
    EXPECT_LT(link_.Com().BytesRead, 30u);
}

TEST_F(Exchange, LongReplyGivesItsFirst128BytesAndTheNextWriteDropsTheRest) {
    const Bytes longReply = Pattern(200, 0);
    Answer({longReply});
    Send();
    EXPECT_TRUE(link_.Read());
    // kSerialBufferSize is 128 here: only that many bytes are stored, and the 72 bytes left over
    // wait in the pseudo-terminal.
    EXPECT_EQ(Received(), Bytes(longReply.begin(), longReply.begin() + kSerialBufferSize));
    FinishPeer();

    Answer({kReply});
    Send();
    link_.Read();
    EXPECT_EQ(Received(), kReply);
}

TEST_F(Exchange, NoReplyGivesNothingAfterTheTotalTimeout) {
    // Send must zero this buffer, and the silent Read must leave it zero.
    std::fill(link_.ReplyBuffer().begin(), link_.ReplyBuffer().end(), 0xEE);
    Send();
    const auto took = Timed([&] { EXPECT_TRUE(link_.Read()); });
    EXPECT_EQ(link_.Com().BytesRead, 0u);
    EXPECT_TRUE(ReplyIsZero());
    // The 40 ms read total from SetUp, less timer slack.
    EXPECT_GE(took, 35ms);
    EXPECT_LT(took, 500ms);
}

TEST_F(Exchange, TotalTimeoutCountsTheMultiplierPerBufferByte) {
    ASSERT_TRUE(link_.SetTimeouts({0, 1, 10, 0, 30}));  // 1 ms x 128 + 10 ms
    Send();
    const auto took = Timed([&] { link_.Read(); });
    EXPECT_EQ(link_.Com().BytesRead, 0u);
    // 138 ms expected; 130 allows for timer slack. The bound shows the multiplier is counted over
    // the whole buffer, not over 0 bytes received.
    EXPECT_GE(took, 130ms);
    EXPECT_LT(took, 800ms);
}

TEST_F(Exchange, IntervalAloneWaitsForTheFirstByte) {
    // With no total, nothing limits the wait for the first byte; the interval only counts gaps
    // after data has started, so a reply 200 ms late is still read.
    ASSERT_TRUE(link_.SetTimeouts({30, 0, 0, 0, 30}));
    peer_ = std::thread([this] {
        pair_.Read(kRequest.size(), 2s);
        std::this_thread::sleep_for(200ms);
        pair_.Write(kReply);
    });
    Send();
    const auto took = Timed([&] { link_.Read(); });
    EXPECT_EQ(Received(), kReply);
    EXPECT_GE(took, 150ms);
}

TEST_F(Exchange, AllZeroTimeoutsWaitForAFullBuffer) {
    // No limit of any kind: only a full 128-byte buffer ends the read. The 100-byte first piece
    // alone must not return, which the 100 ms lower bound checks.
    ASSERT_TRUE(link_.SetTimeouts({0, 0, 0, 0, 0}));
    const Bytes full = Pattern(kSerialBufferSize, 7);
    Answer({Bytes(full.begin(), full.begin() + 100), Bytes(full.begin() + 100, full.end())}, 150ms);
    Send();
    const auto took = Timed([&] { link_.Read(); });
    EXPECT_EQ(Received(), full);
    EXPECT_GE(took, 100ms);
}

// Records what the read offered it; complete once 7 bytes are in.
struct SevenBytesComplete : ReadWatch {
    // Each count that Look was offered, in order, so a test can check that counts only grow.
    std::vector<std::size_t> offeredCounts;
    std::size_t ExpectedLength() const override { return 7; }
    Step Look(const std::uint8_t*, std::size_t count) override {
        offeredCounts.push_back(count);
        // Whole ends the read at once; More lets it go on under the usual time-outs.
        return count >= 7 ? Step::Whole : Step::More;
    }
};

TEST_F(Exchange, CompleteReplyEndsTheReadAtOnce) {
    SevenBytesComplete watch;
    // Without the watch the read would wait out the 500 ms interval after the last byte; finishing
    // under 400 ms shows Step::Whole ended it.
    ASSERT_TRUE(link_.SetTimeouts({500, 0, 3000, 0, 100}));
    Answer({Bytes(kReply.begin(), kReply.begin() + 2), Bytes(kReply.begin() + 2, kReply.end())}, 10ms);
    Send();
    const auto took = Timed([&] { EXPECT_TRUE(link_.Read(&watch)); });
    EXPECT_EQ(Received(), kReply);
    EXPECT_LT(took, 400ms);
    ASSERT_FALSE(watch.offeredCounts.empty());
    EXPECT_TRUE(std::is_sorted(watch.offeredCounts.begin(), watch.offeredCounts.end()));
    EXPECT_EQ(watch.offeredCounts.back(), kReply.size());
}

// At 1200 baud the 8-byte request alone is 73 ms on the line: the reply time-out counts from
// when it has left, not from when the write returned.
TEST_F(Exchange, TotalCountsFromWhenTheRequestHasLeftTheLine) {
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), "1200,e,8,1"));
    // At 11 bits per character (start, 8 data, parity, stop) 8 bytes take 88 / 1200 s, about 73
    // ms. A 100 ms total counted from when the write returned would end at 100 ms, before the
    // reply at about 120 ms; counted from 73 ms it runs to 173 ms.
    ASSERT_TRUE(link_.SetTimeouts({30, 0, 100, 0, 30}));
    peer_ = std::thread([this] {
        pair_.Read(kRequest.size(), 2s);
        std::this_thread::sleep_for(120ms);  // 47 ms after the request is over on the line
        pair_.Write(kReply);
    });
    Send();
    EXPECT_TRUE(link_.Read());
    EXPECT_EQ(Received(), kReply);
}

// The read makes room for the reply the watch expects: 37 bytes need 339 ms at 1200 baud.
TEST_F(Exchange, TotalMakesRoomForTheExpectedReply) {
    struct Expecting37 : ReadWatch {
        // 37 characters of 11 bits at 1200 baud is 407 / 1200 s, about 339 ms, far beyond the 40
        // ms total constant set below.
        std::size_t ExpectedLength() const override { return 37; }
        Step Look(const std::uint8_t*, std::size_t count) override { return count >= 37 ? Step::Whole : Step::More; }
    } watch;
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), "1200,e,8,1"));
    // A long interval: a pause of the peer thread must not end the read, only the total may.
    ASSERT_TRUE(link_.SetTimeouts({200, 0, 40, 0, 30}));
    Answer(std::vector<Bytes>(37, Bytes{0x55}), 9ms);  // a byte every character time
    Send();
    EXPECT_TRUE(link_.Read(&watch));
    EXPECT_EQ(link_.Com().BytesRead, 37u);
}

// An echo ends: the reply's time-outs start again from there.
TEST_F(Exchange, EchoRestartsTheReplysTimeouts) {
    struct EchoFirst : ReadWatch {
        // At 8 bytes it reports the echo over; the read is whole only at 8 + 7 = 15 bytes.
        std::size_t ExpectedLength() const override { return kReply.size(); }
        Step Look(const std::uint8_t*, std::size_t count) override {
            if (count == kRequest.size()) return Step::EchoEnded;
            return count >= kRequest.size() + kReply.size() ? Step::Whole : Step::More;
        }
    } watch;
    // The echo arrives at 150 ms, inside the 200 ms total. The reply arrives 100 ms later, at 250
    // ms from the request, which only a fresh 200 ms total from the echo's end covers.
    ASSERT_TRUE(link_.SetTimeouts({30, 0, 200, 0, 30}));
    peer_ = std::thread([this] {
        pair_.Read(kRequest.size(), 2s);
        std::this_thread::sleep_for(150ms);
        pair_.Write(kRequest);
        // Past the interval, and past the total counted from the request: only the total
        // counted afresh from the end of the echo waits this long.
        std::this_thread::sleep_for(100ms);
        pair_.Write(kReply);
    });
    Send();
    EXPECT_TRUE(link_.Read(&watch));
    Bytes expected = kRequest;
    expected.insert(expected.end(), kReply.begin(), kReply.end());
    EXPECT_EQ(Received(), expected);
}

// After a failed exchange the next request waits for a late reply to be over and drops it.
TEST_F(Exchange, LateReplyIsDroppedBeforeTheNextRequest) {
    // The reply goes out about 150 ms after the request arrives, 50 ms after the 100 ms read has
    // given up.
    ASSERT_TRUE(link_.SetTimeouts({30, 0, 100, 0, 30}));
    peer_ = std::thread([this] {
        pair_.Read(kRequest.size(), 2s);
        std::this_thread::sleep_for(150ms);  // past the 100 ms read
        pair_.Write(kReply);
        pair_.Read(kRequest.size(), 2s);
        pair_.Write(Bytes{0x01, 0x03, 0x02, 0x00, 0x07, 0xF9, 0x86});
    });
    Send();
    EXPECT_TRUE(link_.Read());
    EXPECT_EQ(link_.Com().BytesRead, 0u);
    // Asks the next Write to wait until a reply of this many bytes has passed and to drop it; it
    // is one-shot.
    link_.RequireQuiet(kReply.size());
    const auto waited = Timed([this] { Send(); });
    EXPECT_GE(waited, 20ms) << "the late reply came about 45 ms after the read gave up";
    EXPECT_TRUE(link_.Read());
    // An exact match shows the late kReply bytes were dropped, not read in front of this answer.
    EXPECT_EQ(Received(), (Bytes{0x01, 0x03, 0x02, 0x00, 0x07, 0xF9, 0x86}));
}

// Nothing comes: the wait ends at its bound, one more read total time-out.
TEST_F(Exchange, QuietWaitEndsAtItsBound) {
    link_.RequireQuiet(kReply.size());
    const auto waited = Timed([this] { Send(); });
    // The bound is one more read total, 40 ms from SetUp, less slack.
    EXPECT_GE(waited, 38ms);
    EXPECT_LT(waited, 500ms);
    // Asked once, waited once.
    EXPECT_LT(Timed([this] { Send(); }), 35ms);
}

// A handler that does nothing, so SIGUSR1 interrupts system calls without taking its default
// action of ending the process.
void IgnoreSignal(int) {}

TEST_F(Exchange, SignalsDoNotCutAReadShort) {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;  // no SA_RESTART: every signal interrupts the wait
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    std::atomic<bool> reading{true};
    const pthread_t reader = pthread_self();
    // Sends SIGUSR1 to the test thread every 2 ms, so any wait inside Read is interrupted many
    // times.
    std::thread signaller([&] {
        while (reading) {
            pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(2ms);
        }
    });

    ASSERT_TRUE(link_.SetTimeouts({60, 0, 200, 0, 30}));
    Send();
    const auto silent = Timed([&] { EXPECT_TRUE(link_.Read()); });
    // The full 200 ms total still passes, so an interrupted wait is resumed, not ended.
    EXPECT_GE(silent, 190ms);
    EXPECT_EQ(link_.Com().BytesRead, 0u);
    pair_.Read(kRequest.size(), 1s);  // so the device below answers the next request, not this one

    // 20 ms gaps are under the 60 ms interval, so signals must not split this reply.
    Answer({Bytes(kReply.begin(), kReply.begin() + 3), Bytes(kReply.begin() + 3, kReply.end())}, 20ms);
    Send();
    EXPECT_TRUE(link_.Read());
    EXPECT_EQ(Received(), kReply);

    // The signaller stops before the old handler comes back; a SIGUSR1 arriving after that could
    // end the process.
    reading = false;
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
}

// CPU time used by the calling thread only, which shows whether a wait slept or spun.
std::chrono::milliseconds ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(now.tv_sec) +
                                                                 std::chrono::nanoseconds(now.tv_nsec));
}

TEST_F(Exchange, PeerHangingUpMidReadLosesTheReplyAtOnce) {
    // With a 5000 ms total, only detecting the hang-up can end the read under the 1000 ms bound.
    ASSERT_TRUE(link_.SetTimeouts({0, 0, 5000, 0, 30}));  // only the total, and a long one
    peer_ = std::thread([this] {
        pair_.Read(kRequest.size(), 2s);
        pair_.Write(Bytes{1, 3});
        std::this_thread::sleep_for(30ms);
        pair_.CloseMaster();
    });
    Send();
    const auto cpuBefore = ThreadCpuTime();
    const auto took = Timed([&] { EXPECT_FALSE(link_.Read()); });
    EXPECT_LT(took, 1000ms);
    EXPECT_TRUE(link_.Com().Lost);
    EXPECT_EQ(link_.Com().BytesRead, 0u);
    // The 2 bytes that arrived before the hang-up are thrown away, not returned as a partial
    // reply.
    EXPECT_TRUE(ReplyIsZero());

    // Later exchanges on the lost port end at once too, without spinning.
    const auto again = Timed([&] {
        // A Write on a lost port sends nothing and returns 0.
        EXPECT_EQ(link_.Write(kRequest.data(), static_cast<std::uint16_t>(kRequest.size())), 0);
        EXPECT_FALSE(link_.Read());
    });
    EXPECT_LT(again, 500ms);
    // CPU time across both the failed read and the second exchange; a busy loop on the closed
    // master would use up most of the wall time.
    EXPECT_LT(ThreadCpuTime() - cpuBefore, 300ms);
    EXPECT_TRUE(link_.Com().Lost);
    EXPECT_TRUE(link_.Com().Opened);  // the caller decides; closing clears the mark

    link_.Close();
    EXPECT_FALSE(link_.Com().Lost);
}

TEST_F(Exchange, ReopenClearsTheLostMark) {
    // The master is gone before any exchange; the Write and Read that follow are what mark the
    // link lost.
    pair_.CloseMaster();
    link_.Write(kRequest.data(), static_cast<std::uint16_t>(kRequest.size()));
    link_.Read();
    EXPECT_TRUE(link_.Com().Lost);

    test::PtyPair fresh;
    // Opening on a new pair clears Lost along with the old port.
    ASSERT_TRUE(link_.Open(fresh.SlavePath(), "19200,n,8,1"));
    EXPECT_FALSE(link_.Com().Lost);
}

}  // namespace
}  // namespace kvb
