/*
 * Tests the register model: keyword lookups for data types and access, access of a node or null,
 * the descriptor's eight fields by index, the pre-order walk and name search over a map, and the
 * rules by which option nodes are checked and byte options merge into their register. The builder
 * helpers set the has-children flag on each parent because FirstChild, and so every walk, depends
 * on it.
 */
#include "regmap/register_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regmap/errors.h"

namespace kvb {
namespace {

TEST(DataTypeCodeOf, KeywordsIgnoringCaseOfAToZOnly) {
    struct Case {
        std::u16string text;
        int code;
    };
    // Unknown text gives 0. Only a to z fold case, so a dotless i or full-width letters never
    // match, and the whole text must match, embedded NUL included.
    const Case cases[] = {
        {u"WORD", kTypeWord}, {u"word", kTypeWord}, {u"Word", kTypeWord}, {u"INT", kTypeInt},
        {u"REAL", kTypeReal}, {u"TEXT", kTypeText}, {u"HEX", kTypeHex},   {u"hex", kTypeHex},
        {u"PREC", kTypePrec}, {u"pReC", kTypePrec},
        // Whole text only: no trimming, no prefix match.
        {u"WORD ", 0}, {u" WORD", 0}, {u"WORD1", 0}, {u"WOR", 0}, {u"WORDS", 0},
        {u"BIT", 0}, {u"", 0}, {std::u16string(u"INT\0", 4), 0},
        // Letters outside a to z are not case-folded: dotless i would become I in some locales.
        {u"ınt", 0}, {u"ＨＥＸ", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DataTypeCodeOf(c.text), c.code) << std::string(c.text.begin(), c.text.end());
}

TEST(AccessCodeOf, KeywordsIgnoringCase) {
    struct Case {
        std::u16string text;
        int code;
    };
    // Any text other than RW or RO in some letter case, the empty text included, counts as a
    // group.
    const Case cases[] = {
        {u"RW", kAccessRW}, {u"rw", kAccessRW}, {u"rW", kAccessRW}, {u"RO", kAccessRO}, {u"Ro", kAccessRO},
        {u"R/W", kAccessGroup}, {u"", kAccessGroup}, {u"RW ", kAccessGroup}, {u"R", kAccessGroup}, {u"WR", kAccessGroup},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessCodeOf(c.text), c.code) << std::string(c.text.begin(), c.text.end());
}

TEST(NodeAccess, NoNodeAndNodes) {
    // Null has its own access code, yet NodeHasAccess is false for null even when asked about that
    // code.
    EXPECT_EQ(NodeAccess(nullptr), kAccessNoNode);
    EXPECT_FALSE(NodeHasAccess(nullptr, kAccessRW));
    EXPECT_FALSE(NodeHasAccess(nullptr, kAccessNoNode));

    RegisterNode node;
    node.descriptor.Name = u"Adres";
    // A node whose Access is empty counts as a group.
    EXPECT_EQ(NodeAccess(&node), kAccessGroup);
    EXPECT_TRUE(NodeHasAccess(&node, kAccessGroup));
    node.descriptor.Access = u"rw";
    EXPECT_EQ(NodeAccess(&node), kAccessRW);
    EXPECT_TRUE(NodeHasAccess(&node, kAccessRW));
    EXPECT_FALSE(NodeHasAccess(&node, kAccessRO));
    EXPECT_EQ(NodeName(node), u"Adres");
}

TEST(RegisterDescriptor, FieldsByMapFileIndex) {
    RegisterDescriptor descriptor;
    // Field(i) follows map file order: Name is 0, Description 1, and so on up to Tag at 7.
    for (int i = 0; i < RegisterDescriptor::kFieldCount; ++i) descriptor.Field(i) = std::u16string(1, u'0' + i);
    EXPECT_EQ(descriptor.Name, u"0");
    EXPECT_EQ(descriptor.Description, u"1");
    EXPECT_EQ(descriptor.Address, u"2");
    EXPECT_EQ(descriptor.DataType, u"3");
    EXPECT_EQ(descriptor.Count, u"4");
    EXPECT_EQ(descriptor.Access, u"5");
    EXPECT_EQ(descriptor.Value, u"6");
    EXPECT_EQ(descriptor.Tag, u"7");
    const RegisterDescriptor& constant = descriptor;
    // The const Field returns a reference to the member itself, not a copy.
    EXPECT_EQ(&constant.Field(6), &descriptor.Value);
}

// Builders for small maps: nodes with children carry the has-children flag, as the loader gives them.
RegisterNode& Named(RegisterNode& node, std::u16string name, std::u16string dataType = u"",
                    std::u16string value = u"") {
    node.descriptor.Name = std::move(name);
    node.descriptor.DataType = std::move(dataType);
    node.descriptor.Value = std::move(value);
    // FirstChild yields nothing unless the parent has this flag.
    if (node.parent) node.parent->states |= kStateHasChildren;
    return node;
}

RegisterNode& Top(RegisterMap& map, std::u16string name, std::u16string dataType = u"", std::u16string value = u"") {
    return Named(map.AppendTopLevel(), std::move(name), std::move(dataType), std::move(value));
}

RegisterNode& Child(RegisterNode& parent, std::u16string name, std::u16string dataType = u"",
                    std::u16string value = u"") {
    return Named(RegisterMap::AppendChild(parent), std::move(name), std::move(dataType), std::move(value));
}

std::vector<std::u16string> PreOrderNames(const RegisterMap& map) {
    std::vector<std::u16string> names;
    // NextPreOrder descends into children first, then moves to siblings and on to ancestors'
    // siblings.
    for (RegisterNode* node = map.First(); node != nullptr; node = map.NextPreOrder(*node))
        names.push_back(node->descriptor.Name);
    return names;
}

TEST(RegisterMap, PreOrderWalk) {
    RegisterMap map;
    EXPECT_EQ(map.First(), nullptr);
    RegisterNode& a = Top(map, u"A");
    RegisterNode& a1 = Child(a, u"A1");
    Child(Child(a1, u"A1a"), u"A1a1");
    Child(a, u"A2");
    Top(map, u"B");
    Child(Top(map, u"C"), u"C1");

    const std::vector<std::u16string> expected = {u"A", u"A1", u"A1a", u"A1a1", u"A2", u"B", u"C", u"C1"};
    EXPECT_EQ(PreOrderNames(map), expected);
    std::vector<std::u16string> visited;
    map.ForEachNode([&](const RegisterNode& node) { visited.push_back(node.descriptor.Name); });
    // ForEachNode visits nodes in the same order as the First and NextPreOrder walk.
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(map.NodeCount(), expected.size());
    EXPECT_EQ(map.NextSibling(a1)->descriptor.Name, u"A2");
    // NextSibling also moves between top-level nodes.
    EXPECT_EQ(map.NextSibling(a)->descriptor.Name, u"B");

    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.NodeCount(), 0U);
}

TEST(RegisterMap, FirstChildNeedsTheHasChildrenFlag) {
    RegisterMap map;
    RegisterNode& reg = Top(map, u"R");
    Child(reg, u"O");
    ASSERT_NE(RegisterMap::FirstChild(reg), nullptr);
    reg.states &= static_cast<std::uint16_t>(~kStateHasChildren);
    // With the flag cleared the existing child becomes invisible.
    EXPECT_EQ(RegisterMap::FirstChild(reg), nullptr);
    // The flag alone, without children, yields nothing either.
    RegisterNode& empty = Top(map, u"E");
    empty.states |= kStateHasChildren;
    EXPECT_EQ(RegisterMap::FirstChild(empty), nullptr);
    // E is the last node and shows no children, so the walk ends there.
    EXPECT_EQ(map.NextPreOrder(empty), nullptr);
}

TEST(FindNodeByName, FirstInPreOrderExactAndCaseSensitive) {
    RegisterMap map;
    EXPECT_EQ(FindNodeByName(map, u"x"), nullptr);
    RegisterNode& group = Top(map, u"Pomiary");
    RegisterNode& reg = Child(group, u"Ciśnienie");
    RegisterNode& deeper = Child(Child(reg, u"Zakres"), u"Temperatura");
    Top(map, u"Temperatura");

    // Pre-order visits the Pomiary subtree before the later top-level node, so the deeper node
    // with that name wins.
    EXPECT_EQ(FindNodeByName(map, u"Temperatura"), &deeper) << "the deeper duplicate comes first in pre-order";
    EXPECT_EQ(FindNodeByName(map, u"Ciśnienie"), &reg);
    EXPECT_EQ(FindNodeByName(map, u"Pomiary"), &group);
    // Matching is exact and case-sensitive, with no trimming and no prefixes.
    EXPECT_EQ(FindNodeByName(map, u"temperatura"), nullptr);
    EXPECT_EQ(FindNodeByName(map, u"CIŚNIENIE"), nullptr);
    EXPECT_EQ(FindNodeByName(map, u"Temperatura "), nullptr);
    EXPECT_EQ(FindNodeByName(map, u"Temp"), nullptr);
    EXPECT_EQ(FindNodeByName(map, u""), nullptr);
}

TEST(RegisterMap, HundredThousandDeepChain) {
    constexpr int kDepth = 100000;
    RegisterMap map;
    RegisterNode* node = &Top(map, u"n0");
    // Builds one chain 100000 levels deep; the search, the count and each release of the chain
    // must finish at that depth.
    for (int i = 1; i < kDepth; ++i) node = &Child(*node, i == kDepth - 1 ? u"leaf" : u"n");
    EXPECT_EQ(FindNodeByName(map, u"leaf"), node);
    EXPECT_EQ(FindNodeByName(map, u"missing"), nullptr);
    EXPECT_EQ(map.NodeCount(), static_cast<std::size_t>(kDepth));

    // A detached subtree releases itself just as deep.
    auto detached = std::make_unique<RegisterNode>();
    RegisterNode* at = detached.get();
    for (int i = 1; i < kDepth; ++i) at = &RegisterMap::AppendChild(*at);
    // Destroying the detached root must free the whole chain below it.
    detached.reset();
    map.Clear();
    EXPECT_TRUE(map.Empty());
    // And once more through the map's own destructor.
    RegisterMap other;
    at = &other.AppendTopLevel();
    for (int i = 1; i < kDepth; ++i) at = &RegisterMap::AppendChild(*at);
}

// A register with options, three BIT options 0, 1, 2, followed by a second register with its own.
class OptionChecks : public ::testing::Test {
protected:
    void SetUp() override {
        // Each option's value is compared numerically, so "$2" counts as 2.
        reg = &Top(map, u"Tryb", u"HEX", u"");
        for (const char16_t* value : {u"0", u"1", u"$2"}) {
            RegisterNode& option = Child(*reg, u"opcja", u"BIT", value);
            option.checkType = kCheckRadio;
            // Starting every option at csCheckedPressed shows which ones a sync left alone.
            option.checkState = csCheckedPressed;  // neither value the sync sets, so untouched ones show
            options.push_back(&option);
        }
        RegisterNode& next = Top(map, u"Filtr", u"HEX", u"");
        nextOption = &Child(next, u"opcja", u"BIT", u"1");
        nextOption->checkState = csCheckedPressed;
    }

    std::vector<int> States() const {
        std::vector<int> states;
        for (const RegisterNode* option : options) states.push_back(option->checkState);
        return states;
    }

    RegisterMap map;
    RegisterNode* reg = nullptr;
    std::vector<RegisterNode*> options;
    RegisterNode* nextOption = nullptr;
};

TEST_F(OptionChecks, ChecksExactlyTheEqualOptions) {
    SyncOptionChecks(map, *reg, 1);
    // Equal options get csCheckedNormal and all others csUncheckedNormal.
    EXPECT_EQ(States(), (std::vector<int>{csUncheckedNormal, csCheckedNormal, csUncheckedNormal}));
    EXPECT_EQ(nextOption->checkState, csCheckedPressed) << "the walk stops at the next register";

    SyncOptionChecks(map, *reg, 2);
    EXPECT_EQ(States(), (std::vector<int>{csUncheckedNormal, csUncheckedNormal, csCheckedNormal}));
    SyncOptionChecks(map, *reg, 7);
    // A value no option holds leaves every option unchecked.
    EXPECT_EQ(States(), (std::vector<int>{csUncheckedNormal, csUncheckedNormal, csUncheckedNormal}));
}

TEST_F(OptionChecks, StopsAtTheFirstNodeNotExactlyBit) {
    // The walk's type comparison is case-sensitive, unlike DataTypeCodeOf.
    options[1]->descriptor.DataType = u"bit";
    SyncOptionChecks(map, *reg, 1);
    // The first option is still set, but the walk stops at the lowercase type and leaves it and
    // the rest untouched.
    EXPECT_EQ(States(), (std::vector<int>{csUncheckedNormal, csCheckedPressed, csCheckedPressed}));
}

TEST_F(OptionChecks, NothingWithoutTheHasChildrenFlag) {
    reg->states = 0;
    SyncOptionChecks(map, *reg, 1);
    // Without the has-children flag the register shows no options and none are touched.
    EXPECT_EQ(States(), (std::vector<int>{csCheckedPressed, csCheckedPressed, csCheckedPressed}));
}

TEST_F(OptionChecks, LastOptionOfTheMapEndsTheWalk) {
    // The walk reaches the end of the map after the last option, and the first register's options
    // stay untouched.
    SyncOptionChecks(map, *nextOption->parent, 1);
    EXPECT_EQ(nextOption->checkState, csCheckedNormal);
    EXPECT_EQ(States(), (std::vector<int>{csCheckedPressed, csCheckedPressed, csCheckedPressed}));
}

// A register, its byte-option sub-group and the byte options under it.
class ByteOption : public ::testing::Test {
protected:
    void SetUp() override {
        // The option is two levels below the register: MergeByteOption goes from it through the
        // sub-group to the register.
        reg = &Top(map, u"Konfiguracja", u"HEX", u"$1234");
        reg->descriptor.Access = u"RW";
        subGroup = &Child(*reg, u"Bajt niski");
        option = &Child(*subGroup, u"5", u"", u"5");
        option->checkType = kCheckRadio;
    }

    RegisterMap map;
    RegisterNode* reg = nullptr;
    RegisterNode* subGroup = nullptr;
    RegisterNode* option = nullptr;
};

TEST_F(ByteOption, MergesIntoTheLowOrTheHighByte) {
    struct Case {
        std::u16string registerValue, optionValue, result;
    };
    // Values below 256 replace the low byte: 5 on $1234 gives $1205. Larger values replace the
    // high byte: 768 ($0300) gives $0334. Bits above 16 are dropped: 70000 ($11170) keeps $1100
    // and gives $1105. Results have four zero-padded hex digits.
    const Case cases[] = {
        {u"$1234", u"5", u"$1205"},   {u"$1234", u"768", u"$0334"}, {u"$1234", u"$FF", u"$12FF"},
        {u"$1234", u"256", u"$0134"}, {u"0", u"$AB00", u"$AB00"},   {u"70000", u"5", u"$1105"},
        {u"$1234", u"0", u"$1200"},
    };
    for (const Case& c : cases) {
        reg->descriptor.Value = c.registerValue;
        option->descriptor.Value = c.optionValue;
        MergeByteOption(*option);
        EXPECT_EQ(reg->descriptor.Value, c.result)
            << std::string(c.registerValue.begin(), c.registerValue.end()) << " with "
            << std::string(c.optionValue.begin(), c.optionValue.end());
    }
}

TEST_F(ByteOption, UnconvertibleValueLeavesTheRegisterAlone) {
    struct Case {
        std::u16string registerValue, optionValue;
        std::string message;
    };
    // A register or option value that does not parse throws ConversionError, and the register
    // value stays as it was.
    const Case cases[] = {
        {u"", u"5", "'' is not a valid integer value"},
        {u"$12 34", u"5", "'$12 34' is not a valid integer value"},
        {u"$1234", u"pięć", "'pięć' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        reg->descriptor.Value = c.registerValue;
        option->descriptor.Value = c.optionValue;
        try {
            MergeByteOption(*option);
            ADD_FAILURE() << c.message;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(reg->descriptor.Value, c.registerValue);
    }
}

TEST_F(ByteOption, WithoutRegisterTwoLevelsUpNothingHappens) {
    subGroup->descriptor.Value = u"$1234";
    MergeByteOption(*subGroup);  // its parent is the register, which has no parent
    // The register has no parent at all, so this call also leaves everything as it was.
    MergeByteOption(*reg);
    EXPECT_EQ(reg->descriptor.Value, u"$1234");
    EXPECT_EQ(subGroup->descriptor.Value, u"$1234");
}

}  // namespace
}  // namespace kvb
