// The sample device maps built beside the programs: well-formed registers the simulator can serve.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "regmap/map_file.h"
#include "regmap/number_text.h"
#include "regmap/text_codec.h"

namespace kvb {
namespace {

// Joins the build's output directory, a slash, the name and ".dat", so "demo" names KVB_BIN_DIR +
// "/demo.dat".
std::string SamplePath(const char* name) { return std::string(KVB_BIN_DIR) + "/" + name + ".dat"; }

// Any access code other than kAccessGroup counts as a register, so top-level groups and the
// byte-option sub-groups under registers both fail this test.
bool IsRegister(const RegisterNode& node) { return AccessCodeOf(node.descriptor.Access) != kAccessGroup; }

// The value text as the reply decoder would have written it.
void ExpectDecoderForm(const RegisterNode& reg) {
    const RegisterDescriptor& d = reg.descriptor;
    const int code = DataTypeCodeOf(d.DataType);
    std::int32_t number = 0;
    // Each type's text must equal the text formatted back from its parsed number, so a stored
    // "007" or "+7" fails even though it parses to 7.
    switch (code) {
        case kTypeWord:
            ASSERT_TRUE(TryParseIntegerText(d.Value, number));
            // A WORD must fit an unsigned 16-bit word, 0 to 65535.
            EXPECT_TRUE(number >= 0 && number <= 0xFFFF);
            EXPECT_EQ(DecimalText(number), d.Value);
            break;
        case kTypeInt:
            ASSERT_TRUE(TryParseIntegerText(d.Value, number));
            // An INT must fit a signed 16-bit word, -32768 to 32767.
            EXPECT_TRUE(number >= -32768 && number <= 32767);
            EXPECT_EQ(DecimalText(number), d.Value);
            break;
        case kTypeHex:
            ASSERT_TRUE(TryParseIntegerText(d.Value, number));
            EXPECT_EQ(HexValueText(static_cast<std::uint32_t>(number), 4), d.Value);
            break;
        case kTypeReal:
        case kTypePrec: {
            // The text is parsed and narrowed to float before formatting, so a REAL or PREC text
            // holding more than a float keeps will not round-trip; FormatReal gets 2 for REAL and
            // 10 for PREC.
            const float value = static_cast<float>(ParseRealText(d.Value));
            EXPECT_EQ(FormatReal(value, code == kTypeReal ? 2 : 10), d.Value);
            break;
        }
        case kTypeText:
            // TEXT may hold two characters per word given in Count: a Count of 4 allows up to 8
            // characters, each below 0x80.
            EXPECT_LE(d.Value.size(), 2u * static_cast<std::size_t>(ParseIntegerText(d.Count)));
            for (char16_t c : d.Value) EXPECT_LT(c, 0x80);
            break;
        default:
            ADD_FAILURE() << "register without a data type";
    }
}

// Options of a "HEX" register: checked exactly when their value is the register's value.
void ExpectConsistentOptions(const RegisterNode& reg) {
    // The register's own value is parsed once and every option below is compared with it.
    const std::int32_t value = ParseIntegerText(reg.descriptor.Value);
    for (const auto& child : reg.children) {
        if (child->descriptor.DataType == u"BIT") {
            EXPECT_TRUE(child->checkType == kCheckRadio || child->checkType == kCheckBox);
            // A BIT option must be checked exactly when its value equals the whole register value.
            EXPECT_EQ(child->checkState == csCheckedNormal, ParseIntegerText(child->descriptor.Value) == value);
        } else {
            EXPECT_EQ(child->descriptor.DataType, u"");  // a byte-option sub-group
            ASSERT_FALSE(child->children.empty());
            for (const auto& option : child->children) {
                EXPECT_TRUE(option->checkType == kCheckRadio || option->checkType == kCheckBox);
                const std::int32_t chosen = ParseIntegerText(option->descriptor.Value);
                // Options below 256 are compared with the low byte and others with the high byte
                // left in place: for a value of 0x1234, option 0x34 is checked and so is option
                // 0x1200, while 0x12 is not.
                const std::int32_t part = chosen < 256 ? value & 0xFF : value & 0xFF00;
                EXPECT_EQ(option->checkState == csCheckedNormal, chosen == part);
            }
        }
    }
}

// Parameterised by the sample map's name, which SamplePath turns into a file path.
class SampleMap : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleMap, RegistersAreWellFormedAndDoNotOverlap) {
    RegisterMap map;
    LoadRegisterMap(map, SamplePath(GetParam()));
    ASSERT_FALSE(map.Empty());
    // Each address the map uses is claimed by one register name; a second emplace for the same
    // address returns false.
    std::map<std::int32_t, std::u16string> owners;  // register address -> name
    std::set<std::u16string> names;
    for (const auto& group : map.TopLevel()) {
        SCOPED_TRACE(Utf16ToUtf8(group->descriptor.Name));
        EXPECT_FALSE(IsRegister(*group));
        EXPECT_TRUE(group->HasState(kStateHasChildren | kStateVisible));
        // Every group holds at most 20 registers.
        EXPECT_LE(group->children.size(), 20u);
        for (const auto& reg : group->children) {
            ASSERT_TRUE(IsRegister(*reg));
            // Register names must be unique across the whole map, not only within a group.
            EXPECT_TRUE(names.insert(reg->descriptor.Name).second) << "duplicate name";
            ExpectDecoderForm(*reg);
            const std::int32_t address = ParseIntegerText(reg->descriptor.Address);
            const std::int32_t count = ParseIntegerText(reg->descriptor.Count);
            const int code = DataTypeCodeOf(reg->descriptor.DataType);
            // REAL and PREC take two words, TEXT any count (it is compared with itself), and every
            // other type exactly one.
            EXPECT_EQ(count, code == kTypeReal || code == kTypePrec ? 2 : code == kTypeText ? count : 1);
            // Every word from address to address + count - 1 is claimed: a REAL at 10 takes 10 and
            // 11, so a register at 11 then fails.
            for (std::int32_t a = address; a < address + count; ++a)
                EXPECT_TRUE(owners.emplace(a, reg->descriptor.Name).second) << "address " << a << " used twice";
            if (reg->descriptor.DataType == u"HEX") ExpectConsistentOptions(*reg);
            // The has-children flag must agree with whether the register really has child nodes.
            EXPECT_EQ(reg->HasState(kStateHasChildren), !reg->children.empty());
        }
    }
}

// Runs the well-formedness test over the "demo" and "simple" maps.
INSTANTIATE_TEST_SUITE_P(Built, SampleMap, ::testing::Values("demo", "simple"));

TEST(DemoMap, ExercisesEveryRoleAndType) {
    RegisterMap map;
    int calibration = 0;
    // The callback given to LoadRegisterMap is counted: demo must run it once, and simple (below)
    // never.
    LoadRegisterMap(map, SamplePath("demo"), [&] { ++calibration; });
    EXPECT_EQ(calibration, 1);
    const RegisterNode* r2 = FindNodeByName(map, u"R2");
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->descriptor.Tag, u"CAL");
    // The CAL-tagged R2 must hold an integer type, signed or unsigned.
    EXPECT_TRUE(DataTypeCodeOf(r2->descriptor.DataType) == kTypeInt || DataTypeCodeOf(r2->descriptor.DataType) == kTypeWord);
    const RegisterNode* sig = FindNodeByName(map, u"SIG");
    ASSERT_NE(sig, nullptr);
    EXPECT_EQ(sig->descriptor.Tag, u"MON");

    std::set<std::pair<int, int>> typeAndAccess;
    std::set<int> optionCheckTypes;
    bool byteOptions = false, polish = false;
    // A single walk over every node collects type/access pairs, BIT check kinds, whether a
    // byte-option sub-group exists and whether any name uses Polish letters.
    map.ForEachNode([&](const RegisterNode& node) {
        if (IsRegister(node)) typeAndAccess.emplace(DataTypeCodeOf(node.descriptor.DataType), AccessCodeOf(node.descriptor.Access));
        if (node.descriptor.DataType == u"BIT") optionCheckTypes.insert(node.checkType);
        // A byte-option sub-group is an untyped non-register node whose parent is a register.
        if (node.parent && node.descriptor.DataType.empty() && !IsRegister(node) && IsRegister(*node.parent)) byteOptions = true;
        if (node.descriptor.Name.find_first_of(u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ") != std::u16string::npos) polish = true;
    });
    // Each data type must appear at least once, either read-only or read-write.
    for (int type : {kTypeWord, kTypeInt, kTypeReal, kTypePrec, kTypeText, kTypeHex}) {
        EXPECT_TRUE(typeAndAccess.count({type, kAccessRO}) || typeAndAccess.count({type, kAccessRW})) << type;
    }
    EXPECT_TRUE(typeAndAccess.count({kTypeHex, kAccessRW}));
    EXPECT_TRUE(typeAndAccess.count({kTypeReal, kAccessRO}));
    EXPECT_TRUE(typeAndAccess.count({kTypeReal, kAccessRW}));
    // BIT options must use both check kinds and no other.
    EXPECT_EQ(optionCheckTypes, (std::set<int>{kCheckBox, kCheckRadio}));
    EXPECT_TRUE(byteOptions);
    EXPECT_TRUE(polish);
}

TEST(SimpleMap, HasNoCalibrationRegister) {
    RegisterMap map;
    int calibration = 0;
    LoadRegisterMap(map, SamplePath("simple"), [&] { ++calibration; });
    EXPECT_EQ(calibration, 0);
    // The simple map still has more than five nodes in all.
    EXPECT_GT(map.NodeCount(), 5u);
}

}  // namespace
}  // namespace kvb
