// The faults the simulator injects on request: late, missing and damaged replies, and an
// exception for chosen registers.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/sim/sim_fixture.h"
#include "tests/support/sim_process.h"

namespace kvb::test {
namespace {

using Words = std::vector<std::uint16_t>;
using namespace std::chrono_literals;

// Each test gets its own temporary directory and a map of three writable WORD registers. They sit
// at 10, 11 and 12 and hold 1, 2 and 3, which is what the reads below expect back.
class FaultInjection : public ::testing::Test {
protected:
    TempDir dir;
    const std::filesystem::path map = WriteMap(dir, {{u"A", u"10", u"WORD", u"1", u"RW", u"1"},
                                                    {u"B", u"11", u"WORD", u"1", u"RW", u"2"},
                                                    {u"C", u"12", u"WORD", u"1", u"RW", u"3"}});
};

TEST_F(FaultInjection, DelayAnswersLate) {
    SimProcess sim(map, {"--delay", "400"});
    RtuClient client(sim.DevicePath(), 1, 5s);
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Read(10, 1), (Words{1}));
        // The floor is 20 ms under the 400 ms given to --delay. The 5 s client timeout keeps
        // libmodbus from giving up before the late reply arrives. The loop checks a second request
        // too, not only the first.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 380ms);
    }
}

TEST_F(FaultInjection, DropLeavesEveryNthRequestUnanswered) {
    SimProcess sim(map, {"--drop", "3"});
    // The 400 ms timeout bounds the wait on each dropped request. With --drop 3, the third and
    // sixth of the six requests go unanswered, which i % 3 == 0 picks out.
    RtuClient client(sim.DevicePath(), 1, 400ms);
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const Words got = client.Read(10, 1);
        if (i % 3 == 0) {
            EXPECT_TRUE(got.empty());
            // libmodbus reports a reply that never came as ETIMEDOUT.
            EXPECT_EQ(errno, ETIMEDOUT);
        } else {
            EXPECT_EQ(got, (Words{1}));
        }
    }
}

TEST_F(FaultInjection, DroppedWriteIsNotCarriedOut) {
    SimProcess sim(map, {"--drop", "1"});
    RawLine line(sim.DevicePath());
    // With --drop 1, every request is dropped. This raw function-6 write of 9 to register 10 must
    // therefore bring back no echo within 300 ms.
    EXPECT_EQ(line.Exchange(WithCrc({0x01, 0x06, 0x00, 0x0A, 0x00, 0x09}), 300ms), std::vector<std::uint8_t>{});
}

TEST_F(FaultInjection, CorruptSpoilsTheCrcOfEveryNthReply) {
    SimProcess sim(map, {"--corrupt", "2"});
    RawLine line(sim.DevicePath());
    // A function-3 read of one register at 11, which is B holding 2. The expected good reply is a
    // byte count of 2 followed by 0x0002, plus its CRC.
    const auto request = WithCrc({0x01, 0x03, 0x00, 0x0B, 0x00, 0x01});
    const auto good = WithCrc({0x01, 0x03, 0x02, 0x00, 0x02});
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const auto reply = line.Exchange(request);
        if (i % 2 == 0) {
            ASSERT_EQ(reply.size(), good.size());
            // Everything but the two trailing CRC bytes must match, so the fault may touch only
            // the checksum.
            EXPECT_TRUE(std::equal(good.begin(), good.end() - 2, reply.begin())) << "only the CRC is spoilt";
            EXPECT_FALSE(CheckCrc(reply.data(), static_cast<std::uint16_t>(reply.size())));
        } else {
            EXPECT_EQ(reply, good);
        }
    }
}

TEST_F(FaultInjection, CorruptReplyReachesALibmodbusMasterAsBadCrc) {
    // With --corrupt 1, every reply is spoilt. libmodbus then drops the reply, returns no
    // registers and sets EMBBADCRC.
    SimProcess sim(map, {"--corrupt", "1"});
    RtuClient client(sim.DevicePath());
    EXPECT_TRUE(client.Read(10, 1).empty());
    EXPECT_EQ(errno, EMBBADCRC);
}

TEST_F(FaultInjection, ExceptionAddressFailsReadsAndWritesTouchingIt) {
    // Two --exception options are given: 11 in decimal, and one in the $ hex form that no map
    // register occupies.
    SimProcess sim(map, {"--exception", "11", "--exception", "$FFFF"});
    RtuClient client(sim.DevicePath());
    struct Case {
        const char* what;
        int address;
        int count;
    };
    // The three ranges are 11 alone, 10 to 12 across it, and 10 to 11 ending on it. Each must come
    // back as the slave-failure exception, not as data.
    for (const Case& c : {Case{"the register", 11, 1}, Case{"a range over it", 10, 3}, Case{"a range ending on it", 10, 2}}) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(client.Read(c.address, c.count).empty());
        EXPECT_EQ(errno, EMBXSFAIL);
    }
    EXPECT_EQ(modbus_write_register(client.Context(), 11, 5), -1);
    EXPECT_EQ(errno, EMBXSFAIL);
    const std::uint16_t values[] = {7, 8};
    // The write to 10 and 11 touches 11, so it is refused as a whole. The read of 10 below shows
    // that its first register kept 1.
    EXPECT_EQ(modbus_write_registers(client.Context(), 10, 2, values), -1);
    EXPECT_EQ(errno, EMBXSFAIL);
    EXPECT_EQ(client.Read(10, 1), (Words{1})) << "the failed write left register 10 alone";
    // Register 12 lies outside every failing range and still answers with 3.
    EXPECT_EQ(client.Read(12, 1), (Words{3}));
}

TEST(FaultOptions, BadValuesAreRefused) {
    TempDir dir;
    const auto map = WriteMap(dir, {});
    // Each set must stop the simulator at start-up: a zero, a non-number, a negative, an address
    // above 16 bits, slave addresses 0 and 248, --seed with no value, and an unknown option.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--drop", "0"}, {"--corrupt", "x"}, {"--delay", "-1"}, {"--exception", "65536"},
          {"--slave", "0"}, {"--slave", "248"}, {"--seed"}, {"--bogus"}}) {
        SCOPED_TRACE(options.front());
        EXPECT_THROW(SimProcess(map, options), std::runtime_error);
    }
}

}  // namespace
}  // namespace kvb::test
