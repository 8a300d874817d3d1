// Which registers one block request carries, and how the largest block a device takes is found.
#include <gtest/gtest.h>

#include "modbus/block_plan.h"
#include "tests/support/test_map.h"

namespace kvb::test {
namespace {

// One planning case: the registers of group G, the limit `mostWords` passed to PlanBlock, and the
// expected register count and word total of the block planned from the first register.
struct PlanCase {
    const char* label;
    std::vector<RegisterFields> registers;  // the group's, in order; the block starts at the first
    unsigned mostWords;
    unsigned registersCarried;
    unsigned words;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.label; }

class BlockPlanning : public testing::TestWithParam<PlanCase> {};

TEST_P(BlockPlanning, CarriesWholeRegistersThatFollowOneAnother) {
    const PlanCase& c = GetParam();
    RegisterMap map;
    RegisterNode& group = AddGroup(map, u"G");
    for (const RegisterFields& f : c.registers) Add(map, &group, f);
    const Block block = PlanBlock(map, *group.children.front(), c.mostWords);
    EXPECT_EQ(block.first, group.children.front().get());
    EXPECT_EQ(block.registers, c.registersCarried);
    // Words are compared only when more than one register is carried, so `words` in
    // single-register cases goes unchecked. In multi_word_registers, REAL at 10, TEXT at 12 and
    // WORD at 20 give 2 + 8 + 1 = 11. A limit of 9 stops before the TEXT, since 2 + 8 = 10.
    if (c.registersCarried > 1) {
        EXPECT_EQ(block.words, c.words);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, BlockPlanning,
    testing::Values(
        PlanCase{"run_of_three", {{u"A", u"10"}, {u"B", u"11"}, {u"C", u"12"}}, 125, 3, 3},
        PlanCase{"hole_ends_the_run", {{u"A", u"10"}, {u"B", u"11"}, {u"C", u"13"}}, 125, 2, 2},
        PlanCase{"going_back_ends_the_run", {{u"A", u"10"}, {u"B", u"9"}}, 125, 1, 1},
        PlanCase{"multi_word_registers", {{u"F", u"10", u"REAL", u"2"}, {u"T", u"12", u"TEXT", u"8"}, {u"W", u"20"}}, 125, 3, 11},
        PlanCase{"never_splits_a_register", {{u"F", u"10", u"REAL", u"2"}, {u"T", u"12", u"TEXT", u"8"}, {u"W", u"20"}}, 9, 1, 2},
        PlanCase{"fills_up_to_the_limit", {{u"A", u"1"}, {u"B", u"2"}, {u"C", u"3"}, {u"D", u"4"}}, 3, 3, 3},
        PlanCase{"first_wider_than_the_limit", {{u"T", u"1", u"TEXT", u"8"}, {u"B", u"9"}}, 4, 1, 0},
        PlanCase{"hexadecimal_addresses", {{u"A", u"$10"}, {u"B", u"17"}, {u"C", u"0x12"}}, 125, 3, 3},
        PlanCase{"address_that_does_not_convert", {{u"A", u"10"}, {u"B", u"x1y"}}, 125, 1, 1},
        PlanCase{"first_does_not_convert", {{u"A", u"zz"}, {u"B", u"1"}}, 125, 1, 0},
        PlanCase{"count_of_zero", {{u"A", u"10"}, {u"Z", u"11", u"WORD", u"0"}, {u"C", u"11"}}, 125, 1, 1},
        PlanCase{"past_the_last_address", {{u"A", u"65534"}, {u"B", u"65535", u"REAL", u"2"}}, 125, 1, 1},
        PlanCase{"negative_address", {{u"A", u"-1"}, {u"B", u"0"}}, 125, 1, 0}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.label); });

// A 128-byte buffer is expected to allow 61 words, or 57 when 8 bytes are kept for an echo. A
// 256-byte buffer stops at kMaxBlockWords, and a 4-byte one allows none.
TEST(LinkBuffer, HoldsTheReplyAndTheEcho) {
    EXPECT_EQ(WordsFitting(128, 0), 61U);
    EXPECT_EQ(WordsFitting(128, 8), 57U);
    EXPECT_EQ(WordsFitting(256, 0), kMaxBlockWords);
    EXPECT_EQ(WordsFitting(4, 0), 0U);
}

// A device taking `limit` registers, asked what the limit says, block after block of a long run.
int RequestsToSettle(unsigned limit, unsigned fitting, BlockLimit& learnt) {
    int requests = 0;
    // Each pass is one request: a size at or below `limit` is taken and a larger one is refused.
    // The size has settled once the size offered after a success equals the size just taken.
    // Twenty refusals end the loop.
    for (int refusals = 0; refusals < 20; ++requests) {
        const unsigned asked = learnt.NextWords(fitting);
        if (asked <= limit) {
            learnt.Took(asked);
            if (learnt.NextWords(fitting) == asked) return requests + 1;
        } else {
            EXPECT_TRUE(learnt.Refused(asked));
            ++refusals;
        }
    }
    ADD_FAILURE() << "no limit settled";
    return requests;
}

TEST(BlockLimit, SettlesOnTheDevicesLimitInFewSteps) {
    for (unsigned limit : {1U, 2U, 7U, 8U, 60U, 61U, 125U}) {
        BlockLimit learnt;
        const int requests = RequestsToSettle(limit, 61, learnt);
        // The settled size is the device's limit bounded by the 61 words that fit, so limit 125
        // settles at 61.
        EXPECT_EQ(learnt.NextWords(61), std::min(limit, 61U)) << "limit " << limit;
        // Halving and then narrowing in: a handful of requests, never a walk down one by one.
        EXPECT_LE(requests, 14) << "limit " << limit;
    }
}

TEST(BlockLimit, RefusalOfASizeOnceTakenIsNotTheSizes) {
    BlockLimit learnt;
    // Once 10 words were taken, refusals at 10 or below are not believed and the next size stays
    // at 61. A refusal at 20 is believed, and the next try is 15, between the two.
    learnt.Took(10);
    EXPECT_FALSE(learnt.Refused(10));
    EXPECT_FALSE(learnt.Refused(4));
    EXPECT_EQ(learnt.NextWords(61), 61U);
    EXPECT_TRUE(learnt.Refused(20));
    EXPECT_EQ(learnt.NextWords(61), 15U);
    // What fits the link still bounds it.
    EXPECT_EQ(learnt.NextWords(12), 12U);
}

TEST(LearntBlockLimit, IsForgottenForAnotherSlave) {
    LearntBlockLimit learnt;
    // Asking For another slave drops what was learnt, so slave 1 reads 0 afterwards too; Forget
    // drops it outright.
    learnt.For(1).Took(8);
    EXPECT_EQ(learnt.For(1).Taken(), 8U);
    EXPECT_EQ(learnt.For(2).Taken(), 0U);
    EXPECT_EQ(learnt.For(1).Taken(), 0U);
    learnt.For(1).Took(3);
    learnt.Forget();
    EXPECT_EQ(learnt.For(1).Taken(), 0U);
}

}  // namespace
}  // namespace kvb::test
