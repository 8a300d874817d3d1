// An adapter that sends every request back before the reply, played byte for byte.
#include <gtest/gtest.h>

#include "tests/modbus/exchange_fixture.h"

namespace kvb::test {
namespace {

using std::chrono::milliseconds;

const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x04, 0x00, 0x01});
const Bytes kReadReply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});
const Bytes kWrite = {0x01, 0x06, 0x00, 0x0A, 0x04, 0xD2, 0x2B, 0x55};
const Bytes kRefused = WithCrc({0x01, 0x86, 0x04});

DeviceStep EchoThen(const Bytes& request, const Bytes& reply) { return DeviceStep{{request, reply}, milliseconds(5)}; }

std::u16string HexOf(const Bytes& a, const Bytes& b) {
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    const std::string hex = HexText(both.data(), static_cast<std::uint16_t>(both.size()));
    return std::u16string(hex.begin(), hex.end());
}

class EchoTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        options.debug = true;
        sig = &Add(map, nullptr, {u"SIG", u"4"});
        adr = &Add(map, nullptr, {u"ADR", u"10", u"WORD", u"1", u"RW", u"1234"});
    }
    // Writes ADR.
    void Write() {
        State().MakeCurrent(*adr);
        ExchangeTest::Write();
    }

    RegisterNode* sig = nullptr;
    RegisterNode* adr = nullptr;
};

// The read tells that the adapter echoes; from then on a write's copy is the echo, so a refusal
// after it is a refusal, and the debug line shows both.
TEST_F(EchoTest, LearntOnAReadAndSetAsideForTheWritesAfter) {
    ScriptedReplies device(link, {EchoThen(kRead, kReadReply), EchoThen(kWrite, kRefused), EchoThen(kWrite, kWrite)});
    Read(sig);
    EXPECT_EQ(link.Echo(), LocalEcho::Present);
    Write();
    Write();
    EXPECT_EQ(device.Requests(), (std::vector<Bytes>{kRead, kWrite, kWrite}));

    EXPECT_EQ(sig->descriptor.Value, u"42");
    EXPECT_EQ(outcomes, (std::vector<ExchangeOutcome>{ExchangeOutcome::Ok, ExchangeOutcome::ExceptionReply, ExchangeOutcome::Ok}));
    ASSERT_EQ(host.lines.size(), 3U);
    EXPECT_EQ(host.lines[0], u"SIG\t42\t$010300040001C5CB\t" + HexOf(kRead, kReadReply));
    EXPECT_EQ(host.lines[1], u"ADR:\t1234\t$0106000A04D22B55\t" + HexOf(kWrite, kRefused));
}

// Only the echo comes: the device did not answer, whatever the copy looks like.
TEST_F(EchoTest, EchoAloneIsNoReply) {
    ScriptedReplies device(link, {EchoThen(kRead, kReadReply), DeviceStep::Reply(kWrite)});
    Read(sig);
    Write();
    device.Requests();
    EXPECT_EQ(outcomes, (std::vector<ExchangeOutcome>{ExchangeOutcome::Ok, ExchangeOutcome::NoReply}));
    EXPECT_EQ(host.lines.size(), 1U);
}

// A new connection forgets what the last one learnt.
TEST_F(PtyExchangeTest, ReopeningForgetsTheEcho) {
    RegisterNode& sig = Add(map, nullptr, {u"SIG", u"4"});
    ScriptedDevice device(pty, {EchoThen(kRead, kReadReply)});
    Read(&sig);
    device.Requests();
    EXPECT_EQ(link.Echo(), LocalEcho::Present);
    ASSERT_TRUE(link.Open(pty.SlavePath(), "19200,e,8,1"));
    EXPECT_EQ(link.Echo(), LocalEcho::Unknown);
}

}  // namespace
}  // namespace kvb::test
