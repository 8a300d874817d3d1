// Group walks in blocks against a scripted device: how each kind of failed block is split, what
// the debug form shows of it, and what is forgotten when.
#include <gtest/gtest.h>

#include "regmap/number_text.h"
#include "tests/modbus/exchange_fixture.h"

namespace kvb::test {
namespace {

// A read reply carrying `values`, one register each.
Bytes WordsReply(std::vector<std::uint8_t> values) {
    Bytes reply{0x01, 0x03, static_cast<std::uint8_t>(2 * values.size())};
    for (std::uint8_t v : values) reply.insert(reply.end(), {0x00, v});
    return WithCrc(reply);
}
Bytes Exception(std::uint8_t code) { return WithCrc({0x01, 0x83, code}); }

std::u16string Hex(const Bytes& bytes) {
    const std::string text = HexText(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    return std::u16string(text.begin(), text.end());
}

// (first address, registers) of each read request.
using ReadList = std::vector<std::pair<int, int>>;

ReadList Reads(const std::vector<Bytes>& requests) {
    ReadList reads;
    for (const Bytes& r : requests) reads.emplace_back(r.at(2) << 8 | r.at(3), r.at(4) << 8 | r.at(5));
    return reads;
}

// Group G of `size` WORD registers from address 1, named A, B, C ...
class BlockRepliesTest : public ExchangeTest {
protected:
    RegisterNode& Group(int size) {
        RegisterNode& g = AddGroup(map, u"G");
        for (int i = 0; i < size; ++i) Add(map, &g, {std::u16string(1, static_cast<char16_t>(u'A' + i)), DecimalText(1 + i)});
        return g;
    }
};

TEST_F(BlockRepliesTest, FrameThatDoesNotAnswerSplitsTheBlock) {
    RegisterNode& g = Group(3);
    // A byte count for two registers where three were asked.
    ScriptedReplies device(link, {DeviceStep::Reply(WordsReply({1, 2})), DeviceStep::Reply(WordsReply({1})),
                                DeviceStep::Reply(WordsReply({2, 3}))});
    EXPECT_EQ(Read(&g), ExchangeOutcome::Ok);
    EXPECT_EQ(Reads(device.Requests()), (ReadList{{1, 3}, {1, 1}, {2, 2}}));
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"G:", u"A\t1", u"B\t2", u"C\t3", u""}));
}

// Another exception than 02, 03 or 04 is not about the block: the first register is asked alone
// and fails as it would have.
TEST_F(BlockRepliesTest, OtherExceptionGoesStraightToTheFirstRegister) {
    RegisterNode& g = Group(10);
    ScriptedReplies device(link, {DeviceStep::Reply(Exception(1)), DeviceStep::Reply(Exception(1))});
    EXPECT_EQ(Read(&g), ExchangeOutcome::ExceptionReply);
    EXPECT_EQ(Reads(device.Requests()), (ReadList{{1, 10}, {1, 1}}));
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{u"G:", u"A\t"}));
    EXPECT_EQ(State().Rslt.ErrorText, u"błąd !");
    ExpectNothingSent();
}

// Two requests more than the walk one by one, then the first register fails as it always did.
TEST_F(BlockRepliesTest, DeviceThatNeverAnswersCostsTwoRequestsMore) {
    RegisterNode& g = Group(40);
    ScriptedReplies device(link, std::vector<DeviceStep>(3, DeviceStep::Silent()));
    EXPECT_EQ(Read(&g), ExchangeOutcome::NoReply);
    EXPECT_EQ(Reads(device.Requests()), (ReadList{{1, 40}, {1, 20}, {1, 1}}));
    EXPECT_EQ(host.lines, std::vector<std::u16string>{u"G:"});
    EXPECT_EQ(State().CurNode, g.children.front().get());
    ExpectNothingSent();
}

TEST_F(BlockRepliesTest, DebugFormShowsEveryFrameOnceAndWhatABlockCarried) {
    options.debug = true;
    RegisterNode& g = Group(3);
    ScriptedReplies device(link, {DeviceStep::Reply(Exception(3)), DeviceStep::Reply(WordsReply({1})),
                                DeviceStep::Reply(WordsReply({2, 3}))});
    Read(&g);
    ASSERT_EQ(device.Requests().size(), 3U);
    const Bytes refusal = Exception(3);
    const Bytes alone = WordsReply({1});
    const Bytes pair = WordsReply({2, 3});
    EXPECT_EQ(host.lines, (std::vector<std::u16string>{
                              u"G:",
                              u"blok 1-3\twyjątek 03\t" + Hex(device.Requests()[0]) + u"\t" + Hex(refusal),
                              u"A\t1\t" + Hex(device.Requests()[1]) + u"\t" + Hex(alone),
                              u"B\t2\t" + Hex(device.Requests()[2]) + u"\t" + Hex(pair),
                              u"C\t3\t(w bloku)\t",
                              u"",
                          }));
}

TEST_F(BlockRepliesTest, LearntLimitHoldsForTheNextWalkFromItsFirstRequest) {
    RegisterNode& g = Group(5);
    {
        ScriptedReplies device(link, {DeviceStep::Reply(Exception(3)), DeviceStep::Reply(WordsReply({1, 2})),
                                    DeviceStep::Reply(Exception(3)), DeviceStep::Reply(WordsReply({3, 4})),
                                    DeviceStep::Reply(WordsReply({5}))});
        Read(&g);
        EXPECT_EQ(Reads(device.Requests()), (ReadList{{1, 5}, {1, 2}, {3, 3}, {3, 2}, {5, 1}}));
    }
    {
        ScriptedReplies device(link, {DeviceStep::Reply(WordsReply({1, 2})), DeviceStep::Reply(WordsReply({3, 4})),
                                    DeviceStep::Reply(WordsReply({5}))});
        Read(&g);
        EXPECT_EQ(Reads(device.Requests()), (ReadList{{1, 2}, {3, 2}, {5, 1}}));
    }
    // The link handed over again (a reconnect), or another slave address: learnt anew.
    for (const bool relink : {true, false}) {
        if (relink) {
            master.UseLink(&link);
        } else {
            options.slaveText = u"2";
        }
        ScriptedReplies device(link, {DeviceStep::Reply(Exception(3))});
        Read(&g);
        EXPECT_EQ(Reads(device.Requests()).front(), (std::pair<int, int>{1, 5}));
        options.slaveText = u"1";
    }
}

// Until the adapter is known not to echo, a block leaves room for the echo of its request.
TEST_F(BlockRepliesTest, BlockFitsTheReceiveBufferWithTheEcho) {
    RegisterNode& g = Group(64);
    options.log = false;
    ScriptedReplies device(link, {DeviceStep::Silent(), DeviceStep::Silent(), DeviceStep::Silent()});
    Read(&g);
    EXPECT_EQ(Reads(device.Requests()).front(), (std::pair<int, int>{1, 57}));
    link.SetEcho(LocalEcho::Absent);
    master.UseLink(&link);
    ScriptedReplies again(link, {DeviceStep::Silent(), DeviceStep::Silent(), DeviceStep::Silent()});
    Read(&g);
    EXPECT_EQ(Reads(again.Requests()).front(), (std::pair<int, int>{1, 61}));
}

}  // namespace
}  // namespace kvb::test
