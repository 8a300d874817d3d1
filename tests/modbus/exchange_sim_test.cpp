// The exchange against the simulated transducer on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "modbus/exchange.h"
#include "regmap/text_codec.h"
#include "serial/serial_link.h"
#include "tests/modbus/exchange_fixture.h"
#include "tests/modbus/sim_map.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

using std::chrono::milliseconds;

class SimExchangeTest : public EngineTest<SerialLink> {
protected:
    // Starts the simulator with `options` on the test map, then opens its line.
    void Start(std::vector<std::string> options = {}) {
        sim.emplace(WriteSimMap(dir / "sim.dat"), std::move(options));
        // 19200 baud, even parity, 8 data bits, 1 stop bit. A failed ASSERT here returns from
        // Start only; the test goes on and then fails on the missing line.
        ASSERT_TRUE(link.Open(sim->DevicePath(), "19200,e,8,1"));
        ASSERT_TRUE(link.SetTimeouts({30, 0, 40, 0, 30}));
        // The engine's map is built here, while the simulator runs from the map file that
        // WriteSimMap wrote.
        BuildSimMap(map);
    }
    void TearDown() override {
        // The line is closed before the base class's teardown runs.
        link.Close();
        EngineTest::TearDown();
    }

    RegisterNode& Node(const char16_t* name) {
        RegisterNode* node = FindNodeByName(map, name);
        if (node == nullptr) throw std::runtime_error("test map lacks a node");
        return *node;
    }

    TempDir dir;
    std::optional<SimProcess> sim;
};

// Fifty registers back to back: each read ends with its reply, not 30 ms of silence later.
TEST_F(SimExchangeTest, GroupOfFiftyReadsCompletelyAndQuickly) {
    Start();
    const auto start = std::chrono::steady_clock::now();
    Read(&Node(u"POMIARY"));
    const auto took = std::chrono::steady_clock::now() - start;

    // One header line, one line per simulator word and a closing empty line, hence kSimWords + 2.
    ASSERT_EQ(host.lines.size(), static_cast<std::size_t>(kSimWords + 2));
    EXPECT_EQ(host.lines.front(), u"POMIARY:");
    for (int i = 0; i < kSimWords; ++i)
        EXPECT_EQ(host.lines[1 + i], u"W" + DecimalText(i) + u"\t" + DecimalText(10 * i));
    EXPECT_EQ(host.lines.back(), u"");
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::Ok});
    // GroupRead is back to false once the whole group has been read.
    EXPECT_FALSE(master.State().GroupRead);
    // Half the time that waiting 30 ms after each word would take.
    EXPECT_LT(took, milliseconds(kSimWords * 30 / 2));
}

TEST_F(SimExchangeTest, EveryTypeDecodes) {
    Start();
    Read(&Node(u"INFO"));
    // The INFO group covers non-ASCII text, a two-decimal value, a negative number, a $-prefixed
    // hex value and a ten-decimal value; decimals use a comma.
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"INFO:", u"NAZWA\t\u017B\u00F3\u0142w", u"GAIN\t1,50",
                                                       u"OFS\t-2", u"MODE\t$02", u"PRC\t3,2500000000", u""}));
    // Reading MODE as $02 checks its option "tryb 2" and clears "tryb 0".
    EXPECT_EQ(Node(u"tryb 2").checkState, csCheckedNormal);
    EXPECT_EQ(Node(u"tryb 0").checkState, csUncheckedNormal);
}

struct WriteCase {
    const char16_t* name;
    const char16_t* written;
    std::uint8_t function;
    const char16_t* readBack;
};

// Names the case in test listings.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << Utf16ToUtf8(c.name) << " := " << Utf16ToUtf8(c.written); }

class SimWrite : public SimExchangeTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(SimWrite, WrittenValueReadsBack) {
    const WriteCase& c = GetParam();
    Start();
    RegisterNode& reg = Node(c.name);
    // CurNode and CurDesc are set by hand because the write acts on the current register.
    master.State().CurNode = &reg;
    master.State().CurDesc = &reg.descriptor;
    reg.descriptor.Value = c.written;
    Write();
    // Frame() still holds the write's request here, before the read replaces it. Byte 1 is its
    // function code, 6 or 16.
    EXPECT_EQ(master.Frame().Bytes[1], c.function);
    EXPECT_EQ(master.State().Rslt.ResultText, c.written);

    Read(&reg);
    // MODE written as $0001 reads back as $01, which is why readBack is kept apart from written.
    EXPECT_EQ(reg.descriptor.Value, c.readBack);
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>(2, ExchangeOutcome::Ok));
}

INSTANTIATE_TEST_SUITE_P(Functions, SimWrite,
                         testing::Values(WriteCase{u"OFS", u"-5", 6, u"-5"}, WriteCase{u"MODE", u"$0001", 6, u"$01"},
                                         WriteCase{u"GAIN", u"2,25", 16, u"2,25"}));

TEST_F(SimExchangeTest, ResetIsAnswered) {
    Start();
    Reset();
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::Ok});
    // A reset leaves the result text empty and writes one host line.
    EXPECT_EQ(master.State().Rslt.ResultText, u"");
    EXPECT_EQ(host.lines.size(), 1U);
}

TEST_F(SimExchangeTest, ExceptionFromTheDeviceBreaksTheWalk) {
    Start({"--exception", "212"});
    Read(&Node(u"INFO"));
    // The walk's outcome is that of the register it stopped at.
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::ExceptionReply});
    EXPECT_EQ(master.State().Rslt.ErrorText, u"błąd !");
    EXPECT_FALSE(master.State().GroupRead);
    // CurNode stays on OFS, the register whose read drew the exception.
    EXPECT_EQ(master.State().CurNode, &Node(u"OFS"));
}

TEST_F(SimExchangeTest, CorruptedReplyIsACrcError) {
    Start({"--corrupt", "1"});
    Read(&Node(u"W1"));
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::CrcError});
    // Without debug, the CRC-error line is just the name and a tab.
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"W1\t"});
}

TEST_F(SimExchangeTest, OtherSlaveAddressGetsNoReply) {
    Start({"--slave", "3"});
    Read(&Node(u"W1"));
    options.slaveText = u"3";
    Read(&Node(u"W1"));
    // The first read, at the default slave, gets no reply. Setting slaveText to 3 makes the second
    // read succeed, and only that read writes a line.
    EXPECT_EQ(outcomes, (std::vector<ExchangeOutcome>{ExchangeOutcome::NoReply, ExchangeOutcome::Ok}));
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"W1\t10"});
}

// A late reply is cut off by the time-outs; the next exchange starts clean.
TEST_F(SimExchangeTest, ReplyAfterTheTimeOutsIsLost) {
    Start({"--delay", "100"});
    Read(&Node(u"W2"));
    // The simulator answers 100 ms late, past the time-outs set in Start, so the read reports no
    // reply and writes nothing.
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::NoReply});
    EXPECT_TRUE(host.lines.empty());
}

}  // namespace
}  // namespace kvb::test
