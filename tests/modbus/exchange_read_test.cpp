// Reads against a scripted device: decoding by type, and every way a reply can fail.
#include <gtest/gtest.h>

#include <chrono>

#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "tests/modbus/exchange_fixture.h"

namespace kvb::test {
namespace {

using std::chrono::milliseconds;

// Copies each char into a char16_t one for one, so it is right only for ASCII text such as the hex
// dump compared in WrongReply.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Builds a function 3 reply from slave 1: slave, function, a byte count taken from data's size,
// the data, then the CRC. Data must stay under 256 bytes for the count byte to hold it.
Bytes ReadReply(const Bytes& data) {
    Bytes reply = {0x01, 0x03, static_cast<std::uint8_t>(data.size())};
    reply.insert(reply.end(), data.begin(), data.end());
    return WithCrc(reply);
}

// One decode case: the register's data type text, its register count as text, the raw data the
// device returns and the value text expected after decoding.
struct TypeCase {
    const char* label;
    const char16_t* dataType;
    const char16_t* count;
    Bytes data;
    const char16_t* value;
};

// Names the case in test listings.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.label; }

class ReadByType : public ExchangeTest, public testing::WithParamInterface<TypeCase> {};

TEST_P(ReadByType, StoresTheDecodedValueAndLogsOneLine) {
    const TypeCase& c = GetParam();
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", c.dataType, c.count, u"RO", u"old"});
    ScriptedReplies device(link, {DeviceStep::Reply(ReadReply(c.data))});

    Read(&reg);

    // The request must ask for address 4 and as many registers as the count text says. c.count[0]
    // - u'0' reads only the first digit, so counts here must be single digits.
    EXPECT_EQ(device.Requests().front(), WithCrc({0x01, 0x03, 0x00, 0x04, 0x00, static_cast<std::uint8_t>(c.count[0] - u'0')}));
    EXPECT_EQ(reg.descriptor.Value, c.value);
    EXPECT_EQ(State().Rslt.Ok, 1);
    EXPECT_EQ(State().Rslt.ResultText, c.value);
    EXPECT_EQ(State().Log.RegValue, c.value);
    EXPECT_EQ(State().CurNode, &reg);
    EXPECT_EQ(State().CurDesc, &reg.descriptor);
    // A successful read restarts the host's highlight once and writes one line: the name and the
    // decoded value, separated by a tab.
    EXPECT_EQ(host.highlightRestarts, 1);
    EXPECT_EQ(host.lines, std::vector<std::u16string>{std::u16string(u"SIG\t") + c.value});
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::Ok});
}

// The expectations fix the decoding. The same bytes FF FE give 65534 as WORD and -2 as INT, and
// the type is matched without regard to case. TEXT stops at the zero byte, so the 0x43 after it is
// dropped. An unknown type such as WORD2 stores an empty value yet still counts as Ok.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, ReadByType,
    testing::Values(TypeCase{"word", u"WORD", u"1", {0x00, 0x2A}, u"42"},
                    TypeCase{"word_lower_case", u"word", u"1", {0xFF, 0xFE}, u"65534"},
                    TypeCase{"int", u"INT", u"1", {0xFF, 0xFE}, u"-2"},
                    TypeCase{"real", u"REAL", u"2", {0x00, 0x00, 0x3F, 0xC0}, u"1,50"},
                    TypeCase{"prec", u"PREC", u"2", {0x00, 0x00, 0x3F, 0xC0}, u"1,5000000000"},
                    TypeCase{"text", u"TEXT", u"2", {0x41, 0x42, 0x00, 0x43}, u"AB"},
                    TypeCase{"hex", u"HEX", u"1", {0xFF, 0xFE}, u"$FFFE"},
                    TypeCase{"unknown", u"WORD2", u"1", {0x00, 0x2A}, u""}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.label); });

// The options of a "HEX" register follow the value read; "hex" in lower case decodes but does not.
TEST_F(ExchangeTest, HexReadChecksTheMatchingOptionOnly) {
    // Each pass builds its own map and engine, so the options changed in the first pass cannot
    // carry over into the second.
    for (const char16_t* dataType : {u"HEX", u"hex"}) {
        RegisterMap modeMap;
        ModbusMaster engine(modeMap, host, &link);
        RegisterNode& reg = Add(modeMap, nullptr, {u"MODE", u"8", dataType, u"1", u"RW"});
        RegisterNode* bits[3];
        for (int i = 0; i < 3; ++i) {
            bits[i] = &AddOption(modeMap, reg, {u"opt", DecimalText(i), u"BIT"});
            // All three options start checked, so a pass that leaves them alone shows three
            // checked boxes.
            bits[i]->checkState = csCheckedNormal;
        }
        ScriptedReplies device(link, {DeviceStep::Reply(ReadReply({0x00, 0x01}))});
        engine.ReadNode(&reg, options);
        device.Requests();

        const bool synced = std::u16string(dataType) == u"HEX";
        SCOPED_TRACE(synced ? "HEX" : "hex");
        // The data 0x0001 shows as $01 for both spellings. Only in the HEX pass does the option
        // whose value is 1 stay checked while the others are cleared.
        EXPECT_EQ(reg.descriptor.Value, u"$01");
        EXPECT_EQ(bits[0]->checkState, synced ? csUncheckedNormal : csCheckedNormal);
        EXPECT_EQ(bits[1]->checkState, csCheckedNormal);
        EXPECT_EQ(bits[2]->checkState, synced ? csUncheckedNormal : csCheckedNormal);
    }
}

// A reply frame with a valid CRC, paired with the register count of the read it is sent against.
struct WrongReplyCase {
    const char* label;
    const char16_t* count;
    Bytes reply;
};

// Names the case in test listings.
void PrintTo(const WrongReplyCase& c, std::ostream* os) { *os << c.label; }

// Frames whose CRC checks but that do not answer the read: never decoded, logged as a CRC error
// is, the value left empty; the next read is not disturbed.
class WrongReply : public ExchangeTest, public testing::WithParamInterface<WrongReplyCase> {};

TEST_P(WrongReply, IsLoggedAsACrcErrorAndNeverDecoded) {
    const WrongReplyCase& c = GetParam();
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", u"WORD", c.count, u"RO", u"old"});
    // Debug mode is on so that the host line carries the status and both hex dumps, which the
    // check below compares.
    options.debug = true;
    {
        ScriptedReplies device(link, {DeviceStep::Reply(c.reply)});
        Read(&reg);
    }
    EXPECT_EQ(reg.descriptor.Value, u"");
    EXPECT_EQ(State().Rslt.Ok, 0);
    EXPECT_EQ(host.highlightRestarts, 0);
    ASSERT_EQ(host.lines.size(), 1U);
    // Expected line: the name, crc_error, the request dump from the log and the whole received
    // frame in hex, the same form a CRC failure gives.
    EXPECT_EQ(host.lines[0], u"SIG\tcrc_error\t" + State().Log.TxHex + u"\t" + Widen(HexText(c.reply.data(), static_cast<std::uint16_t>(c.reply.size()))));
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::WrongReply});

    // The follow-up reply is sized to the register count, 2 bytes for one register and 4 for two,
    // so it is a valid answer. Its clean decode shows the earlier wrong frame did not disturb the
    // next read.
    const Bytes good = c.count == std::u16string(u"1") ? ReadReply({0x00, 0x07}) : ReadReply({0x00, 0x07, 0x00, 0x00});
    ScriptedReplies device(link, {DeviceStep::Reply(good)});
    Read(&reg);
    device.Requests();
    EXPECT_EQ(reg.descriptor.Value, u"7");
}

// Each frame fails one check. They are: slave 7 instead of 1; function 4 instead of 3; a byte
// count other than twice the register count; a count of 2 with no data behind it; an exception
// (0x83) from slave 2; and a function 6 write echo.
INSTANTIATE_TEST_SUITE_P(
    Frames, WrongReply,
    testing::Values(WrongReplyCase{"another_slave", u"1", WithCrc({0x07, 0x03, 0x02, 0x00, 0x2A})},
                    WrongReplyCase{"another_function", u"1", WithCrc({0x01, 0x04, 0x02, 0x00, 0x2A})},
                    WrongReplyCase{"byte_count_shorter_than_asked", u"2", WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A})},
                    WrongReplyCase{"byte_count_longer_than_asked", u"1", WithCrc({0x01, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x01})},
                    WrongReplyCase{"byte_count_past_the_frame", u"1", WithCrc({0x01, 0x03, 0x02})},
                    WrongReplyCase{"exception_from_another_slave", u"1", WithCrc({0x02, 0x83, 0x02})},
                    WrongReplyCase{"write_reply", u"1", WithCrc({0x01, 0x06, 0x00, 0x04, 0x00, 0x01})}),
    [](const testing::TestParamInfo<WrongReplyCase>& info) { return std::string(info.param.label); });

// The device's reply and then one byte more: the reply counts, the stray byte is shown only.
TEST_F(ExchangeTest, StrayByteAfterTheReplyIsLeftOut) {
    // The fixture's defaults fill the type, count and access. The two data bytes of the reply are
    // accepted, which fits a one-register read.
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4"});
    options.debug = true;
    Bytes reply = ReadReply({0x00, 0x2A});
    // One zero byte is appended after the CRC; the read still decodes 42 and is Ok.
    reply.push_back(0x00);
    ScriptedReplies device(link, {DeviceStep::Reply(reply)});
    Read(&reg);
    device.Requests();
    EXPECT_EQ(reg.descriptor.Value, u"42");
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::Ok});
}

TEST_F(ExchangeTest, ExceptionReplyLeavesTheValueEmpty) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", u"WORD", u"1", u"RO", u"old"});
    // ResultText is preset to show that an exception reply keeps the last result text instead of
    // clearing it.
    State().Rslt.ResultText = u"earlier";
    options.debug = true;
    // Function 0x83 is 3 with the high bit set, the Modbus exception form of a read. Here it
    // carries exception code 2 and already ends in its CRC.
    ScriptedReplies device(link, {DeviceStep::Reply({0x01, 0x83, 0x02, 0xC0, 0xF1})});

    Read(&reg);
    device.Requests();

    EXPECT_EQ(reg.descriptor.Value, u"");
    EXPECT_EQ(State().Rslt.Ok, 0);
    EXPECT_EQ(State().Rslt.ErrorText, u"błąd !");
    EXPECT_EQ(State().Rslt.ResultText, u"earlier");
    EXPECT_EQ(host.highlightRestarts, 0);
    // With debug on, the exception line has an empty value field between the name and the request
    // dump.
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"SIG\t\t$010300040001C5CB\t$018302C0F1"});
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::ExceptionReply});
}

// A reply script that must end in a CRC error.
struct FailureCase {
    const char* label;
    DeviceStep step;
};

// Names the case in test listings.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

// Replies that fail the check: a corrupted one, one cut by a pause, one longer than the buffer,
// a lone byte, noise.
class CrcFailure : public ExchangeTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(CrcFailure, LogsCrcErrorAndLeavesTheValueEmpty) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", u"WORD", u"1", u"RO", u"old"});
    // Ok is preset to 1 so the test shows that a CRC failure resets it to 0.
    State().Rslt.Ok = 1;
    {
        ScriptedReplies device(link, {GetParam().step});
        Read(&reg);
    }
    EXPECT_EQ(reg.descriptor.Value, u"");
    EXPECT_EQ(State().Rslt.Ok, 0);
    EXPECT_EQ(State().Log.StatusText, u"crc_error");
    // Without debug, a CRC failure still writes a line, but it holds only the name and a tab.
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"SIG\t"});
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::CrcError});

    // Whatever came late is gone before the next request: that one reads cleanly.
    options.debug = true;
    ScriptedReplies device(link, {DeviceStep::Reply(ReadReply({0x00, 0x07}))});
    Read(&reg);
    device.Requests();
    EXPECT_EQ(reg.descriptor.Value, u"7");
    // The line holds name, value, request dump and reply dump. The reply dump is exactly the new
    // frame, with nothing left from the failed one.
    EXPECT_EQ(host.lines.back(), u"SIG\t7\t$010300040001C5CB\t$0103020007F986");
}

// A read reply declaring 0xFA (250) data bytes, each 0x55, plus the CRC: 3 + 250 + 2 = 255 bytes
// in all.
Bytes Overlong() {
    Bytes reply(3 + 0xFA, 0x55);
    reply[0] = 0x01;
    reply[1] = 0x03;
    reply[2] = 0xFA;
    return WithCrc(reply);
}

// The cut frame is sent as two byte groups with an 80 ms delay, so what arrives first is an
// incomplete frame and the rest comes late. A lone byte and noise cannot pass the CRC check
// either.
INSTANTIATE_TEST_SUITE_P(
    Replies, CrcFailure,
    testing::Values(FailureCase{"corrupted", DeviceStep::Reply({0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9C})},
                    FailureCase{"cut_by_a_pause",
                                DeviceStep{{{0x01, 0x03, 0x02, 0x00}, {0x2A, 0x39, 0x9B}}, milliseconds(80)}},
                    FailureCase{"longer_than_the_buffer", DeviceStep::Reply(Overlong())},
                    FailureCase{"one_byte", DeviceStep::Reply({0x01})},
                    FailureCase{"noise", DeviceStep::Reply({0x13, 0x37, 0xC0, 0xDE, 0x00, 0x99, 0x42, 0x42, 0x42})}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// Debug mode adds the crc_error status and both hex dumps to a line that plain mode leaves as the
// name alone.
TEST_F(ExchangeTest, CrcErrorDebugLineShowsTheStatus) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4"});
    options.debug = true;
    ScriptedReplies device(link, {DeviceStep::Reply({0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9C})});
    Read(&reg);
    device.Requests();
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"SIG\tcrc_error\t$010300040001C5CB\t$010302002A399C"});
}

TEST_F(PtyExchangeTest, NoReplyLeavesNoTraceButTheRequestText) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", u"WORD", u"1", u"RO", u"old"});
    // Log.RxHex and Rslt.Ok are preset so the test shows that a read with no reply touches
    // neither; only TxHex is rewritten.
    State().Log.RxHex = u"$earlier";
    State().Rslt.Ok = 1;
    ScriptedDevice device(pty, {DeviceStep::Silent()});

    const auto start = std::chrono::steady_clock::now();
    Read(&reg);
    const auto took = std::chrono::steady_clock::now() - start;
    device.Requests();

    EXPECT_EQ(reg.descriptor.Value, u"");
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(State().Log.TxHex, u"$010300040001C5CB");
    EXPECT_EQ(State().Log.RxHex, u"$earlier");
    EXPECT_EQ(State().Rslt.Ok, 1);
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::NoReply});
    // The read waits out its 40 ms total time-out, and not much longer.
    EXPECT_GE(took, milliseconds(35));
    // The upper bound is loose enough for a slow machine; it only rules out a hang.
    EXPECT_LT(took, milliseconds(1000));
}

TEST_F(PtyExchangeTest, VanishedDeviceCountsAsNoReply) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4"});
    // Closing the pseudo-terminal's master side takes the device away. Two reads in a row show
    // that the second also returns, and neither writes a line.
    pty.CloseMaster();
    Read(&reg);
    Read(&reg);
    EXPECT_TRUE(host.lines.empty());
    ASSERT_EQ(outcomes.size(), 2U);
    EXPECT_NE(outcomes[0], ExchangeOutcome::Ok);
    EXPECT_NE(outcomes[1], ExchangeOutcome::Ok);
}

// A valid reply ends the read at once instead of after the 30 ms silence.
TEST_F(PtyExchangeTest, WholeReplyEndsTheReadEarly) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4"});
    // Ten reads share one script of ten identical replies, one used up per request.
    constexpr int kReads = 10;
    ScriptedDevice device(pty, std::vector<DeviceStep>(kReads, DeviceStep::Reply(ReadReply({0x00, 0x2A}))));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i) Read(&reg);
    const auto took = std::chrono::steady_clock::now() - start;
    device.Requests();
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>(kReads, ExchangeOutcome::Ok));
    // Waiting for the silence would take at least kReads * 30 ms.
    EXPECT_LT(took, milliseconds(kReads * 30 / 2));
}

// Only an exchange without a valid reply asks the link to keep a late reply from the next request.
TEST_F(ExchangeTest, OnlyAFailedExchangeAsksTheLinkToKeepALateReplyOut) {
    struct Case {
        const char* label;
        DeviceStep step;
        ExchangeOutcome outcome;
        // failed is the expected rise in the link's failed-exchange count. It is 0 for any valid
        // reply, an exception reply included, and 1 otherwise.
        int failed;
    };
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4"});
    for (const Case& c : {Case{"ok", DeviceStep::Reply(ReadReply({0x00, 0x2A})), ExchangeOutcome::Ok, 0},
                          Case{"exception", DeviceStep::Reply({0x01, 0x83, 0x02, 0xC0, 0xF1}), ExchangeOutcome::ExceptionReply, 0},
                          Case{"silent", DeviceStep::Silent(), ExchangeOutcome::NoReply, 1},
                          Case{"crc_error", DeviceStep::Reply({0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9C}), ExchangeOutcome::CrcError, 1},
                          Case{"another_slave", DeviceStep::Reply(WithCrc({0x07, 0x03, 0x02, 0x00, 0x2A})), ExchangeOutcome::WrongReply, 1}}) {
        SCOPED_TRACE(c.label);
        const int before = link.FailedExchanges();
        ScriptedReplies device(link, {c.step});
        Read(&reg);
        ASSERT_FALSE(outcomes.empty());
        EXPECT_EQ(outcomes.back(), c.outcome);
        EXPECT_EQ(link.FailedExchanges() - before, c.failed);
    }
    ExpectNothingSent();
}

// A device gone during the read: no reply, whatever bytes came.
TEST_F(ExchangeTest, ALostLinkGivesNoReply) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", u"WORD", u"1", u"RO", u"old"});
    ScriptedReplies device(link, {DeviceStep::Reply(ReadReply({0x00, 0x2A}))});
    // The link vanishes after the reply is scripted, so a reply is waiting but must not be used.
    link.Vanish();
    Read(&reg);
    EXPECT_EQ(reg.descriptor.Value, u"");
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::NoReply});
}

TEST_F(ExchangeTest, ClosedPortIsNotConnectedAndSendsNothing) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", u"WORD", u"1", u"RO", u"old"});
    link.Close();
    Read(&reg);
    EXPECT_EQ(reg.descriptor.Value, u"");
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::NotConnected});
    ExpectNothingSent();
}

TEST_F(ExchangeTest, SlaveTextThatDoesNotConvertEndsTheReadBeforeAnything) {
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4", u"WORD", u"1", u"RO", u"old"});
    // The slave text is parsed before anything else. The read throws, the value keeps "old", no
    // register becomes current and nothing is sent.
    options.slaveText = u"abc";
    try {
        Read(&reg);
        FAIL() << "no conversion error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(reg.descriptor.Value, u"old");
    EXPECT_EQ(State().CurNode, nullptr);
    ExpectNothingSent();
}

TEST_F(ExchangeTest, AddressThatDoesNotConvertLeavesTheValueEmpty) {
    // Unlike a bad slave text, a bad address throws only after the value has been cleared, so the
    // stored value ends up empty.
    RegisterNode& reg = Add(map, nullptr, {u"SIG", u"4x", u"WORD", u"1", u"RO", u"old"});
    EXPECT_THROW(Read(&reg), ConversionError);
    EXPECT_EQ(reg.descriptor.Value, u"");
    ExpectNothingSent();
}

TEST_F(ExchangeTest, ReadOfNoNodeDoesNothing) {
    options.slaveText = u"abc";
    // A null node returns before the bad slave text is parsed, so nothing throws.
    EXPECT_NO_THROW(Read(nullptr));
    ExpectNothingSent();
}

}  // namespace
}  // namespace kvb::test
