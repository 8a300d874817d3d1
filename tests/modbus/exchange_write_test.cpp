// Writes and the Reset request against a scripted device.
#include <gtest/gtest.h>

#include "regmap/errors.h"
#include "tests/modbus/exchange_fixture.h"

namespace kvb::test {
namespace {

// As "Zapisz" leaves it: the register is current, with the value to write.
class WriteTest : public ExchangeTest {
protected:
    // Adds a register and makes it current through both CurNode and CurDesc, so that Write() acts
    // on it.
    RegisterNode& Current(const RegisterFields& fields) {
        RegisterNode& node = Add(map, nullptr, fields);
        State().CurNode = &node;
        State().CurDesc = &node.descriptor;
        return node;
    }
};

TEST_F(WriteTest, SingleRegisterWriteUsesFunction6) {
    RegisterNode& reg = Current({u"ADR", u"10", u"WORD", u"1", u"RW", u"1234"});
    // A function 6 reply echoes the request, so the scripted reply is the request itself; 0x04D2
    // is 1234.
    const Bytes request = {0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55};
    ScriptedReplies device(link, {DeviceStep::Reply(request)});

    Write();

    EXPECT_EQ(device.Requests(), std::vector<Bytes>{request});
    EXPECT_EQ(State().Rslt.Ok, 1);
    EXPECT_EQ(State().Rslt.ResultText, u"1234");
    // Both the result text and WrittenText carry the value sent.
    EXPECT_EQ(State().WrittenText, u"1234");
    // A write's log uses ":" as its separator, which shows in the host line as "ADR:".
    EXPECT_EQ(State().Log.Separator, u":");
    EXPECT_EQ(State().Log.RegValue, u"1234");
    EXPECT_EQ(reg.descriptor.Value, u"1234");
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"ADR:\t1234"});
    EXPECT_EQ(host.highlightRestarts, 1);
    EXPECT_EQ(host.updates, 0) << "a write stores nothing in the tree";
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::Ok});
}

TEST_F(WriteTest, TwoRegisterWriteUsesFunction16) {
    Current({u"GAIN", u"16", u"REAL", u"2", u"RW", u"1,5"});
    const Bytes request = {0x01, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x00, 0x3F, 0xC0, 0xE3, 0x03};
    // The function 16 reply repeats only the start address and the register count, not the data.
    ScriptedReplies device(link, {DeviceStep::Reply(WithCrc({0x01, 0x10, 0x00, 0x10, 0x00, 0x02}))});

    Write();

    // The request carries address 16, count 2, a byte count of 4 and the four data bytes.
    EXPECT_EQ(device.Requests(), std::vector<Bytes>{request});
    EXPECT_EQ(State().Rslt.ResultText, u"1,5");
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"GAIN:\t1,5"});
}

TEST_F(WriteTest, SingleRegisterWithoutTheSingleWriteOptionUsesFunction16) {
    // With singleRegisterWrite off, even a one-register write goes out as function 16.
    options.singleRegisterWrite = false;
    Current({u"ADR", u"10", u"WORD", u"1", u"RW", u"5"});
    ScriptedReplies device(link, {DeviceStep::Reply(WithCrc({0x01, 0x10, 0x00, 0x0A, 0x00, 0x01}))});
    Write();
    EXPECT_EQ(device.Requests().at(0).at(1), 16);
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"ADR:\t5"});
}

// The line of a write names CurDesc as the caller left it, not the register written.
TEST_F(WriteTest, WriteNodeKeepsTheCurrentRegister) {
    RegisterNode& shown = Current({u"SIG", u"4", u"WORD", u"1", u"RO", u"77"});
    RegisterNode& other = Add(map, nullptr, {u"ADR", u"10", u"WORD", u"1", u"RW", u"5"});
    ScriptedReplies device(link, {DeviceStep::Reply({0x01, 0x06, 0x00, 0x0A, 0x00, 0x05, 0x69, 0xCB})});
    // Writes other while shown stays current; the line is built from CurDesc, hence SIG and 77.
    Kept(master.WriteNode(other, options));
    device.Requests();
    EXPECT_EQ(State().CurNode, &shown);
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"SIG:\t77"});
}

TEST_F(WriteTest, OnlyWritableRegistersAreWritten) {
    Current({u"SIG", u"4", u"WORD", u"1", u"RO", u"5"});
    Write();
    // With no register current, the second Write also sends nothing.
    State().CurNode = nullptr;
    Write();
    // Access text in lower case, "ro", is not writable either. Three attempts give three
    // NothingSent outcomes.
    RegisterNode& lower = Add(map, nullptr, {u"LOW", u"4", u"WORD", u"1", u"ro", u"5"});
    Kept(master.WriteNode(lower, options));
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>(3, ExchangeOutcome::NothingSent));
    ExpectNothingSent();
}

TEST_F(WriteTest, ExceptionReplyToAWrite) {
    Current({u"ADR", u"10", u"WORD", u"1", u"RW", u"5"});
    ScriptedReplies device(link, {DeviceStep::Reply(WithCrc({0x01, 0x86, 0x02}))});
    Write();
    device.Requests();
    EXPECT_EQ(State().Rslt.Ok, 0);
    EXPECT_EQ(State().Rslt.ErrorText, u"błąd !");
    EXPECT_EQ(host.highlightRestarts, 0);
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::ExceptionReply});
}

// A reply that is not the write's own: the write is not reported as done.
TEST_F(WriteTest, ReplyThatDoesNotAnswerTheWriteIsACrcError) {
    const Bytes request = {0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55};
    // Each reply has a valid CRC but differs from the echo of the request in value, address, slave
    // or function.
    const std::vector<std::pair<const char*, Bytes>> replies = {
        {"other value", WithCrc({0x01, 0x06, 0x00, 0x0A, 0x04, 0xD3})},
        {"other address", WithCrc({0x01, 0x06, 0x00, 0x0B, 0x04, 0xD2})},
        {"other slave", WithCrc({0x02, 0x06, 0x00, 0x0A, 0x04, 0xD2})},
        {"read reply", WithCrc({0x01, 0x03, 0x02, 0x04, 0xD2})},
        {"multiple write reply", WithCrc({0x01, 0x10, 0x00, 0x0A, 0x00, 0x01})},
    };
    for (const auto& [what, reply] : replies) {
        SCOPED_TRACE(what);
        // Host lines, outcomes and ResultText are reset so that each pass checks only its own
        // write.
        host.lines.clear();
        outcomes.clear();
        State().Rslt.ResultText.clear();
        Current({u"ADR", u"10", u"WORD", u"1", u"RW", u"1234"});
        ScriptedReplies device(link, {DeviceStep::Reply(reply)});
        Write();
        EXPECT_EQ(device.Requests(), std::vector<Bytes>{request});
        EXPECT_EQ(State().Rslt.Ok, 0);
        EXPECT_EQ(State().Rslt.ResultText, u"");
        // A mismatched echo is logged with the crc_error status, while its outcome is WrongReply.
        EXPECT_EQ(State().Log.StatusText, u"crc_error");
        EXPECT_EQ(host.highlightRestarts, 0);
        EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::WrongReply});
    }
}

TEST_F(WriteTest, ValueThatDoesNotConvertSendsNothing) {
    // Each of the three bad texts throws before a frame goes out: letters in a WORD value, a
    // decimal point in a REAL value where the other tests use a comma, and a non-numeric register
    // count.
    Current({u"ADR", u"10", u"WORD", u"1", u"RW", u"12x"});
    EXPECT_THROW(Write(), ConversionError);
    Current({u"GAIN", u"16", u"REAL", u"2", u"RW", u"1.5"});
    EXPECT_THROW(Write(), ConversionError);
    Current({u"CNT", u"16", u"WORD", u"x", u"RW", u"1"});
    EXPECT_THROW(Write(), ConversionError);
    ExpectNothingSent();
}

TEST_F(WriteTest, TooManyRegistersForTheFrameSendsNothing) {
    // Fourteen registers do not fit the request frame, so building it throws RequestError and
    // nothing is sent.
    Current({u"BLOCK", u"16", u"WORD", u"14", u"RW", u"1"});
    EXPECT_THROW(Write(), RequestError);
    ExpectNothingSent();
}

TEST_F(ExchangeTest, ResetSendsRestartCommunications) {
    // Function 8 with sub-function 0x0001 and data 0xFF00, as DiagSubFunction and DiagData confirm
    // below. The reply echoes the request.
    const Bytes request = {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B};
    // GroupRead and ResultText are preset: the reset clears the result text but leaves GroupRead
    // set.
    State().GroupRead = true;
    State().Rslt.ResultText = u"earlier";
    ScriptedReplies device(link, {DeviceStep::Reply(request)});

    Reset();

    EXPECT_EQ(device.Requests(), std::vector<Bytes>{request});
    EXPECT_EQ(State().DiagSubFunction, u"$0001");
    EXPECT_EQ(State().DiagData, u"$FF00");
    EXPECT_EQ(State().Rslt.Ok, 1);
    EXPECT_EQ(State().Rslt.ResultText, u"");
    // No register current yet: empty name and value; and no group continuation.
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"\t"});
    EXPECT_TRUE(State().GroupRead);
}

TEST_F(ExchangeTest, ResetToBroadcastAddressSendsAndShowsNothing) {
    options.slaveText = u"256";  // low 8 bits: 0
    Reset();
    link.Close();
    // With the port also closed, the broadcast is still NothingSent rather than NotConnected, so
    // the broadcast address is checked before the port.
    Reset();
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>(2, ExchangeOutcome::NothingSent));
    ExpectNothingSent();
}

TEST_F(ExchangeTest, ResetWithThePortClosedIsNotConnected) {
    link.Close();
    Reset();
    EXPECT_EQ(outcomes, std::vector<ExchangeOutcome>{ExchangeOutcome::NotConnected});
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(ExchangeTest, ResetDuringCalibrationHandsTheCurrentValueToTheHistogram) {
    RegisterNode& reg = Add(map, nullptr, {u"R2", u"4", u"WORD", u"1", u"RO", u"100"});
    State().CurDesc = &reg.descriptor;
    // With calibration on, the reset passes CurDesc's value to the host's calibration list.
    options.calibration = true;
    const Bytes request = {0x01, 0x08, 0x00, 0x01, 0xFF, 0x00, 0xF0, 0x3B};
    ScriptedReplies device(link, {DeviceStep::Reply(request)});
    Reset();
    device.Requests();
    EXPECT_EQ(host.calibrationValues, std::vector<std::u16string>{u"100"});
}

}  // namespace
}  // namespace kvb::test
