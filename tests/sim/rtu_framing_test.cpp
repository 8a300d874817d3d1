// What libmodbus cannot send: diagnostics, requests for other slaves, garbage and cut frames on
// the line. Written as raw bytes on the simulator's device.
#include <gtest/gtest.h>

#include <thread>

#include "tests/sim/sim_fixture.h"
#include "tests/support/sim_process.h"

namespace kvb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Request and reply for register 5 of slave 1, holding 42 (0x002A).
const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x01});
// The reply is the slave byte, function 3, a byte count of 2 and the value 0x002A, plus its CRC.
const Bytes kReadReply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});

class RtuFraming : public ::testing::Test {
protected:
    TempDir dir;
    // Register 6 starts at 0. The write tests change it and then read it back.
    SimProcess sim{WriteMap(dir, {{u"A", u"5", u"WORD", u"1", u"RW", u"42"}, {u"B", u"6", u"WORD", u"1", u"RW", u"0"}})};
    RawLine line{sim.DevicePath()};

    // No reply to what was sent, and the device still answers the next request exactly: a late
    // stray reply would show there.
    void ExpectSilenceThenService(const Bytes& sent) {
        EXPECT_EQ(line.Exchange(sent, 300ms), Bytes{});
        EXPECT_EQ(line.Exchange(kRead), kReadReply);
    }
};

TEST_F(RtuFraming, DiagnosticsRestartAndQueryDataAreEchoed) {
    // This frame carries its CRC bytes literally instead of going through WithCrc.
    const Bytes reset{0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B};
    // For function 8, the simulator returns the request unchanged as its reply, CRC included.
    EXPECT_EQ(line.Exchange(reset), reset);
    const Bytes query = WithCrc({0x01, 0x08, 0x00, 0x00, 0x12, 0x34});
    EXPECT_EQ(line.Exchange(query), query);
}

TEST_F(RtuFraming, OtherDiagnosticsGetIllegalFunction) {
    // Subfunction 0x0A is answered with 0x88, which is 0x08 with the exception bit set, and
    // exception code 1.
    EXPECT_EQ(line.Exchange(WithCrc({0x01, 0x08, 0x00, 0x0A, 0x00, 0x00})), WithCrc({0x01, 0x88, 0x01}));
}

TEST_F(RtuFraming, NothingAnswersWhatIsNotARequestForThisSlave) {
    struct Case {
        const char* what;
        Bytes sent;
    };
    // Each case gets silence, including a broadcast read to address 0 and the unserved function 4,
    // which draws no exception. Afterwards the next plain read must still be answered exactly.
    const Case cases[] = {
        {"read for another slave", WithCrc({0x02, 0x03, 0x00, 0x05, 0x00, 0x01})},
        {"diagnostics for another slave", WithCrc({0x07, 0x08, 0x00, 0x01, 0xFF, 0x00})},
        {"broadcast read", WithCrc({0x00, 0x03, 0x00, 0x05, 0x00, 0x01})},
        {"bad CRC", {0x01, 0x03, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00}},
        {"function not served", WithCrc({0x01, 0x04, 0x00, 0x05, 0x00, 0x01})},
        {"cut request", {0x01, 0x03, 0x00, 0x05}},
        {"noise", {0xFF, 0x00, 0x55, 0xAA, 0x10, 0x10, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSilenceThenService(c.sent);
    }
}

TEST_F(RtuFraming, RequestRightAfterGarbageIsFound) {
    // Each garbage prefix is followed at once by a valid read in the same write, and the simulator
    // must find where the request starts. One prefix begins like a function-0x10 write, and
    // another is nine zero bytes.
    for (const Bytes& garbage : {Bytes{0xFF, 0x03, 0x12}, Bytes{0x01}, Bytes{0x01, 0x10, 0x00, 0x05, 0x00, 0x01, 0xF0},
                                 Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}) {
        Bytes sent = garbage;
        sent.insert(sent.end(), kRead.begin(), kRead.end());
        EXPECT_EQ(line.Exchange(sent), kReadReply);
    }
}

TEST_F(RtuFraming, SilenceEndsACutFrame) {
    // The cut write promises 240 data bytes: only the silence after it lets the read through.
    line.Send({0x01, 0x10, 0x00, 0x05, 0x00, 0x78, 0xF0, 0x00, 0x07});
    // 100 ms of silence after the cut frame ends it, so the later read is taken as a fresh
    // request.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(line.Exchange(kRead), kReadReply);
}

TEST_F(RtuFraming, RequestsInOneBurstAreAnsweredInOrder) {
    const Bytes readB = WithCrc({0x01, 0x03, 0x00, 0x06, 0x00, 0x01});
    Bytes burst = kRead;
    burst.insert(burst.end(), readB.begin(), readB.end());
    Bytes expected = kReadReply;
    const Bytes replyB = WithCrc({0x01, 0x03, 0x02, 0x00, 0x00});
    expected.insert(expected.end(), replyB.begin(), replyB.end());
    // Both requests go out in one write. Receive keeps collecting until 100 ms after the last
    // byte, so it catches both replies, which must arrive back to back in request order.
    EXPECT_EQ(line.Exchange(burst), expected);
}

TEST_F(RtuFraming, WriteRepliesFollowModbus) {
    const Bytes single = WithCrc({0x01, 0x06, 0x00, 0x05, 0x01, 0x02});
    EXPECT_EQ(line.Exchange(single), single);
    // Function 0x10 writes 42 to register 5 and 9 to register 6. Its reply repeats only the start
    // address and register count. The read that follows shows both values.
    EXPECT_EQ(line.Exchange(WithCrc({0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x04, 0x00, 0x2A, 0x00, 0x09})),
              WithCrc({0x01, 0x10, 0x00, 0x05, 0x00, 0x02}));
    EXPECT_EQ(line.Exchange(WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x02})), WithCrc({0x01, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x09}));
}

TEST_F(RtuFraming, InconsistentCountsGetIllegalDataValue) {
    struct Case {
        const char* what;
        Bytes sent;
        Bytes reply;
    };
    // A byte count of 2 for two registers needs 4, and a count of 4 for one register needs 2.
    // Counts of 0 and 126 (0x7E) lie outside 1 to 125. Each case gets exception code 3.
    const Case cases[] = {
        {"byte count below the register count", WithCrc({0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x02, 0x00, 0x01}),
         WithCrc({0x01, 0x90, 0x03})},
        {"byte count above the register count", WithCrc({0x01, 0x10, 0x00, 0x05, 0x00, 0x01, 0x04, 0, 1, 0, 2}),
         WithCrc({0x01, 0x90, 0x03})},
        {"read of no registers", WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x00}), WithCrc({0x01, 0x83, 0x03})},
        {"read of 126 registers", WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x7E}), WithCrc({0x01, 0x83, 0x03})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line.Exchange(c.sent), c.reply);
    }
    // Register 5 still holds 42, so none of the refused writes changed it.
    EXPECT_EQ(line.Exchange(kRead), kReadReply) << "nothing was written";
}

TEST_F(RtuFraming, BroadcastWriteIsCarriedOutUnanswered) {
    // Slave address 0 makes this a broadcast. Its function-6 write of 0x63 to register 6 gets no
    // reply, yet the next read as slave 1 shows it was applied.
    EXPECT_EQ(line.Exchange(WithCrc({0x00, 0x06, 0x00, 0x06, 0x00, 0x63}), 300ms), Bytes{});
    EXPECT_EQ(line.Exchange(WithCrc({0x01, 0x03, 0x00, 0x06, 0x00, 0x01})), WithCrc({0x01, 0x03, 0x02, 0x00, 0x63}));
}

}  // namespace
}  // namespace kvb::test
