// The simulator serves a map's registers with their initial values, takes writes, refuses
// addresses the map lacks and lets SIG and R2 wander: checked with libmodbus as the master.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <set>

#include "regmap/number_text.h"
#include "regmap/text_codec.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/sim_process.h"

namespace kvb::test {
namespace {

using Words = std::vector<std::uint16_t>;

// Beside the well-formed rows, the map holds edge cases that the tests below pin down. These
// include an empty value, a non-number, 70000, a '.' decimal, lower-case keywords, an address of
// "x", an empty access field and two SIG entries of different types.
const std::vector<RegisterFields> kRegisters = {
    {u"Licznik", u"10", u"WORD", u"1", u"RW", u"42"},
    {u"Offset", u"11", u"INT", u"1", u"RW", u"-2"},
    {u"Tryb", u"12", u"HEX", u"1", u"RW", u"$1A2B"},
    // 13 is not in the map.
    {u"Napięcie", u"20", u"REAL", u"2", u"RW", u"1,5"},
    {u"Wsp", u"22", u"PREC", u"2", u"RO", u"-0,25"},
    {u"Opis", u"30", u"TEXT", u"4", u"RW", u"Łódź"},
    {u"Kod", u"40", u"TEXT", u"2", u"RO", u"ABCDEF"},
    {u"Seria", u"42", u"TEXT", u"2", u"RO", u"KV10"},
    {u"Znak", u"44", u"TEXT", u"2", u"RO", u"ABC"},
    {u"Pusty", u"50", u"WORD", u"1", u"RW", u""},
    {u"Zly", u"51", u"INT", u"1", u"RW", u"abc"},
    {u"Duzy", u"52", u"WORD", u"1", u"RW", u"70000"},
    {u"Maly", u"53", u"rEaL", u"1", u"RW", u"2"},
    {u"Inny", u"54", u"FLOAT", u"1", u"RW", u"7"},
    {u"Blok", u"60", u"word", u"3", u"ro", u"$7"},
    {u"Rzeczywisty", u"64", u"REAL", u"2", u"RW", u"1.5"},
    {u"Grupa", u"70", u"WORD", u"1", u"", u"9"},
    {u"BezAdresu", u"x", u"WORD", u"1", u"RW", u"1"},
    {u"SIG", u"100", u"WORD", u"1", u"RO", u"500"},
    {u"R2", u"101", u"INT", u"1", u"RW", u"-10"},
    {u"Stały", u"102", u"WORD", u"1", u"RO", u"500"},
    {u"SIG", u"103", u"REAL", u"2", u"RO", u"5"},
};

class RegisterServing : public ::testing::Test {
protected:
    TempDir dir;
    // The fixed seed makes the wandering of SIG and R2 repeatable.
    SimProcess sim{WriteMap(dir, kRegisters), {"--seed", "7"}};
    RtuClient client{sim.DevicePath()};
};

struct EncodingCase {
    const char* what;
    int address;
    Words expected;
};

// Each case reads exactly as many registers as it expects words, so a missing register shows up as
// an empty reply.
TEST_F(RegisterServing, InitialValuesAreEncodedAsTheToolDecodesThem) {
    const EncodingCase cases[] = {
        {"WORD", 10, {42}},
        {"negative INT, two's complement", 11, {0xFFFE}},
        {"HEX", 12, {0x1A2B}},
        {"REAL 1,5: low 16 bits first", 20, {0x0000, 0x3FC0}},
        {"PREC -0,25", 22, {0x0000, 0xBE80}},
        {"TEXT in Windows-1250, first character high, NUL-terminated", 30, {0xA3F3, 0x649F, 0x0000, 0x0000}},
        {"TEXT longer than its registers: cut, no NUL", 40, {0x4142, 0x4344}},
        {"TEXT filling its registers exactly", 42, {0x4B56, 0x3130}},
        {"TEXT of odd length: NUL in the low byte", 44, {0x4142, 0x4300}},
        {"empty value", 50, {0}},
        {"value that is no number", 51, {0}},
        {"integer beyond 16 bits: its low 16 bits", 52, {70000 & 0xFFFF}},
        {"REAL one register wide: only the low half", 53, {0x0000}},
        {"unknown data type", 54, {0}},
        {"lower-case keywords, further registers zero", 60, {7, 0, 0}},
        {"REAL with '.' is not a number here", 64, {0, 0}},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(client.Read(c.address, static_cast<int>(c.expected.size())), c.expected);
    }
}

// A read that crosses from one map entry into the next is served as one block, so entries at 10,
// 11 and 12, or 20 to 23, come back together.
TEST_F(RegisterServing, ReadSpanningAdjacentRegistersGetsThemAll) {
    EXPECT_EQ(client.Read(10, 3), (Words{42, 0xFFFE, 0x1A2B}));
    EXPECT_EQ(client.Read(20, 4), (Words{0x0000, 0x3FC0, 0x0000, 0xBE80}));
}

TEST_F(RegisterServing, WritesChangeWhatIsServed) {
    ASSERT_EQ(modbus_write_register(client.Context(), 10, 1234), 1);
    EXPECT_EQ(client.Read(10, 1), (Words{1234}));

    const std::uint16_t real[] = {0x0000, 0x4120};  // 10,0
    ASSERT_EQ(modbus_write_registers(client.Context(), 20, 2, real), 2);
    EXPECT_EQ(client.Read(20, 2), (Words{0x0000, 0x4120}));

    const std::uint16_t across[] = {1, 2, 3};
    ASSERT_EQ(modbus_write_registers(client.Context(), 10, 3, across), 3);
    EXPECT_EQ(client.Read(10, 3), (Words{1, 2, 3}));
    // A read-only register takes a write too: the tool never sends one, a device may differ.
    ASSERT_EQ(modbus_write_register(client.Context(), 40, 0x5A00), 1);
    EXPECT_EQ(client.Read(40, 1), (Words{0x5A00}));
}

TEST_F(RegisterServing, AddressesTheMapLacksGetIllegalDataAddress) {
    struct Case {
        const char* what;
        int address;
        int count;
    };
    // A request fails as a whole as soon as any register in its range is unserved. For example,
    // the read at 12 of count 2 fails because of 13.
    const Case reads[] = {
        {"gap between registers", 13, 1},
        {"range running into the gap", 12, 2},
        {"beyond the last register", 104, 2},
        {"group node is no register", 70, 1},
        {"register with a bad address is not served", 1, 1},
        {"below the first register", 0, 1},
        {"top of the address space", 65535, 1},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(client.Read(c.address, c.count).empty());
        EXPECT_EQ(errno, EMBXILADD);
    }
    EXPECT_EQ(modbus_write_register(client.Context(), 13, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    const std::uint16_t values[] = {1, 2};
    // This write to 12 and 13 runs into the gap and is refused whole, so register 12 still reads
    // 0x1A2B below.
    EXPECT_EQ(modbus_write_registers(client.Context(), 12, 2, values), -1);
    EXPECT_EQ(errno, EMBXILADD);
    // The refused write changed nothing.
    EXPECT_EQ(client.Read(12, 1), (Words{0x1A2B}));
}

// Readings of SIG and R2 stay within a few counts of their centre and do vary.
void ExpectWandering(const RtuClient& client, int address, int centre, bool isSigned) {
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        const Words w = client.Read(address, 1);
        ASSERT_EQ(w.size(), 1u);
        const int value = isSigned ? static_cast<std::int16_t>(w[0]) : w[0];
        EXPECT_GE(value, centre - 3);
        EXPECT_LE(value, centre + 3);
        seen.insert(value);
    }
    EXPECT_GE(seen.size(), 3u);
}

TEST_F(RegisterServing, SigAndR2WanderAroundTheirValue) {
    ExpectWandering(client, 100, 500, false);
    ExpectWandering(client, 101, -10, true);
    ASSERT_EQ(modbus_write_register(client.Context(), 101, static_cast<std::uint16_t>(-300)), 1);
    // After -300 is written to R2, the wandering centres on the written value instead of the map's
    // -10.
    ExpectWandering(client, 101, -300, true);
    ASSERT_EQ(modbus_write_register(client.Context(), 100, 2), 1);
    for (int i = 0; i < 20; ++i) {
        const Words w = client.Read(100, 1);
        ASSERT_EQ(w.size(), 1u);
        // With the centre at 2, a step below zero would wrap to 65535 and break the upper bound of
        // 5.
        EXPECT_LE(w[0], 5) << "a WORD reading stays at or above 0";
    }
}

TEST_F(RegisterServing, RealSigWandersByHundredths) {
    auto expectAround = [&](float centre) {
        std::set<float> seen;
        for (int i = 0; i < 40; ++i) {
            const Words w = client.Read(103, 2);
            ASSERT_EQ(w.size(), 2u);
            // The words are joined low first, so for 5.0f, whose bits are 0x40A00000, the reply is
            // {0x0000, 0x40A0}. A tolerance of 0.0301 allows steps of hundredths up to three of
            // them plus float rounding.
            const float value = std::bit_cast<float>(static_cast<std::uint32_t>(w[0] | w[1] << 16));
            EXPECT_NEAR(value, centre, 0.0301);
            seen.insert(value);
        }
        EXPECT_GE(seen.size(), 3u);
    };
    expectAround(5.0f);
    const auto bits = std::bit_cast<std::uint32_t>(-20.5f);
    // -20.5f is split low word first, to match the order in which the simulator serves a REAL.
    const std::uint16_t written[] = {static_cast<std::uint16_t>(bits), static_cast<std::uint16_t>(bits >> 16)};
    ASSERT_EQ(modbus_write_registers(client.Context(), 103, 2, written), 2);
    expectAround(-20.5f);
}

TEST_F(RegisterServing, OtherRegistersHoldStill) {
    // Register 102 has SIG's type, access and value under a different name, and it never changes.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(client.Read(102, 1), (Words{500}));
}

// Two separate simulator runs with seed 12345 must give the same ten readings. at(0) throws on a
// failed read rather than indexing an empty vector.
TEST(RegisterServingSeed, SameSeedGivesSameReadings) {
    TempDir dir;
    const auto map = WriteMap(dir, {{u"SIG", u"0", u"WORD", u"1", u"RO", u"1000"}});
    std::vector<Words> runs;
    for (int run = 0; run < 2; ++run) {
        SimProcess sim(map, {"--seed", "12345", "--no-publish"});
        RtuClient client(sim.DevicePath());
        Words readings;
        for (int i = 0; i < 10; ++i) readings.push_back(client.Read(0, 1).at(0));
        runs.push_back(readings);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(RegisterServingSlave, AnswersOnlyItsOwnAddress) {
    TempDir dir;
    SimProcess sim(WriteMap(dir, {{u"A", u"5", u"WORD", u"1", u"RW", u"77"}}), {"--slave", "17"});
    {
        // The inner block destroys the slave-17 client before the slave-1 client opens the same
        // device.
        RtuClient mine(sim.DevicePath(), 17);
        EXPECT_EQ(mine.Read(5, 1), (Words{77}));
    }
    RtuClient other(sim.DevicePath(), 1, std::chrono::milliseconds(300));
    // A master addressing slave 1 gets no answer from slave 17 and times out after 300 ms.
    EXPECT_TRUE(other.Read(5, 1).empty());
    EXPECT_EQ(errno, ETIMEDOUT);
}

TEST(RegisterServingEmptyMap, EveryReadIsRefused) {
    TempDir dir;
    SimProcess sim(WriteMap(dir, {}), {"--no-publish"});
    RtuClient client(sim.DevicePath());
    EXPECT_TRUE(client.Read(0, 1).empty());
    EXPECT_EQ(errno, EMBXILADD);
}

// The sample maps beside the programs are what engineers try first: each one is served, and every
// register in it answers.
TEST(SampleMaps, EveryRegisterOfEverySampleMapAnswers) {
    int maps = 0;
    // The sample directory is the parent of the path SampleMapPath gives for any name, and only
    // .dat files in it are taken.
    for (const auto& entry : std::filesystem::directory_iterator(SampleMapPath("x").parent_path())) {
        if (entry.path().extension() != ".dat") continue;
        SCOPED_TRACE(entry.path().string());
        ++maps;
        RegisterMap map;
        LoadRegisterMap(map, entry.path().string());
        SimProcess sim(entry.path(), {"--no-publish"});
        RtuClient client(sim.DevicePath());
        int registers = 0;
        map.ForEachNode([&](const RegisterNode& node) {
            const RegisterDescriptor& d = node.descriptor;
            std::int32_t address = 0, count = 0;
            // Group nodes, and nodes whose address or count does not parse as an integer, are
            // skipped because the simulator serves neither.
            if (AccessCodeOf(d.Access) == kAccessGroup || !TryParseIntegerText(d.Address, address) ||
                !TryParseIntegerText(d.Count, count))
                return;
            ++registers;
            EXPECT_EQ(client.Read(address, count).size(), static_cast<std::size_t>(count)) << Utf16ToUtf8(d.Name);
        });
        // The counts guard against the test passing with nothing checked: every map must hold a
        // served register, and at least one map must exist.
        EXPECT_GT(registers, 0);
    }
    EXPECT_GT(maps, 0) << "no sample maps built";
}

}  // namespace
}  // namespace kvb::test
