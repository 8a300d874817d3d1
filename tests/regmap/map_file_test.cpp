/*
 * Checks the binary register-map format, written through test::SaveToBytes and read by
 * ReadMapStream, down to its pieces: the tagged texts and the VT node load and save handlers. A
 * version 2 file has a 16-byte header whose last four bytes count the top-level nodes. Versions 0
 * and 1 lack the count and read nodes until the data ends. Each node is a chunk of typed
 * sub-chunks: a base record giving the child count and state bits, user data holding eight tagged
 * texts that form the descriptor, and others the reader skips. The reader throws MapLoadError with
 * a fixed message per fault, keeps the nodes read so far and clears selection on every node.
 */
#include "regmap/map_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "regmap/errors.h"
#include "regmap/tagged_text.h"
#include "tests/regmap/map_test_bytes.h"

namespace kvb {
namespace {

using test::BaseRecord1;
using test::BaseRecord2;
using test::Chunk;
using test::Fields;
using test::FileHeader;
using test::Hex;
using test::Leaf;
using test::NodeChunk;
using test::T6;
using test::U32;

// Reads `bytes` into `map`; returns the error message, or "" on success.
std::string Read(RegisterMap& map, const std::string& bytes, const CalibrationNodeSeen& onCal = {}) {
    // Read returns only MapLoadError messages, so any other exception fails the test.
    std::istringstream in(bytes);
    try {
        ReadMapStream(map, in, onCal);
    } catch (const MapLoadError& error) {
        return error.what();
    }
    return "";
}

// This builds the tree stored in test::kWorkedExample: group "G" holding register "R".
void FillWorkedExample(RegisterMap& map) {
    RegisterNode& group = map.AppendTopLevel();
    group.descriptor.Name = u"G";
    group.states = kStateInitialized | kStateVisible | kStateHasChildren;
    RegisterNode& reg = RegisterMap::AppendChild(group);
    reg.descriptor = {u"R", u"", u"1", u"WORD", u"1", u"RO", u"", u""};
    reg.states = kStateInitialized | kStateVisible;
}

// Everything the file stores about a node, for comparing whole trees.
void ExpectSameTree(const RegisterMap& expected, const RegisterMap& actual) {
    // Both trees are walked in ForEachNode order. Parents are compared only for being null,
    // because the pointers differ between the two maps.
    std::vector<const RegisterNode*> a, b;
    expected.ForEachNode([&](const RegisterNode& n) { a.push_back(&n); });
    actual.ForEachNode([&](const RegisterNode& n) { b.push_back(&n); });
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i]->descriptor, b[i]->descriptor);
        EXPECT_EQ(a[i]->states, b[i]->states);
        EXPECT_EQ(a[i]->checkType, b[i]->checkType);
        EXPECT_EQ(a[i]->checkState, b[i]->checkState);
        EXPECT_EQ(a[i]->nodeHeight, b[i]->nodeHeight);
        EXPECT_EQ(a[i]->align, b[i]->align);
        EXPECT_EQ(a[i]->children.size(), b[i]->children.size());
        EXPECT_EQ(a[i]->row, b[i]->row);
        EXPECT_EQ(a[i]->parent == nullptr, b[i]->parent == nullptr);
    }
}

TEST(WorkedExample, WriterProducesTheExactBytes) {
    RegisterMap map;
    FillWorkedExample(map);
    const std::string bytes = test::SaveToBytes(map);
    // The worked example is exactly 190 bytes.
    EXPECT_EQ(bytes.size(), 190u);
    EXPECT_EQ(bytes, test::kWorkedExample);
}

TEST(WorkedExample, ReaderRebuildsTheTree) {
    RegisterMap expected;
    FillWorkedExample(expected);
    RegisterMap map;
    ASSERT_EQ(Read(map, test::kWorkedExample), "");
    ExpectSameTree(expected, map);
    // The reader links each child back to its parent, and FirstChild finds it.
    EXPECT_EQ(map.TopLevel()[0]->children[0]->parent, map.TopLevel()[0].get());
    EXPECT_EQ(RegisterMap::FirstChild(*map.TopLevel()[0]), map.TopLevel()[0]->children[0].get());
}

TEST(TaggedTextWriter, ChoosesTheShortestForm) {
    const std::string threeHundred(300, 'a');
    // The tags are 06 for a one-byte length then single bytes, 0C for a 4-byte length then single
    // bytes, 12 for a 4-byte count then UTF-16LE units, and 14 for a 4-byte byte count then UTF-8.
    // ASCII takes 06 up to 255 characters and 0C beyond. Other text takes UTF-8 only when it is
    // shorter than the UTF-16 form of 2N bytes, so a tie goes to UTF-16. The empty text is written
    // as tag 12 with count 0.
    struct Case {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"WORD", Hex("06 04 57 4F 52 44")},
        {u"RW", Hex("06 02 52 57")},
        {u"", Hex("12 00 00 00 00")},
        {std::u16string(threeHundred.begin(), threeHundred.end()), Hex("0C 2C 01 00 00") + threeHundred},
        {std::u16string(255, u'b'), Hex("06 FF") + std::string(255, 'b')},
        // N = 2, U = 3: UTF-8 is shorter.
        {u"ża", Hex("14 03 00 00 00 C5 BC 61")},
        // N = 2, U = 4 = 2N: UTF-16.
        {u"ąę", Hex("12 02 00 00 00 05 01 19 01")},
        // A surrogate pair: each unit takes 3 bytes in the per-unit UTF-8 form, so UTF-16 wins.
        {u"\U0001F600", Hex("12 02 00 00 00 3D D8 00 DE")},
        // Mixed: five units, seven bytes of UTF-8.
        {u"Moc ż", Hex("14 06 00 00 00 4D 6F 63 20 C5 BC")},
    };
    // Each case checks the exact bytes, so any change of tag choice or length width shows up.
    for (const Case& c : cases) {
        std::string out;
        AppendTaggedText(out, c.text);
        EXPECT_EQ(out, c.bytes) << out.size();
    }
}

TEST(TaggedTextReader, DecodesEveryTag) {
    // Single-byte forms decode as Windows-1250. Invalid UTF-8 yields the empty text, yet all the
    // counted bytes are still consumed.
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {Hex("06 03 41 42 43"), u"ABC"},
        // Windows-1250: B9 is ą, 9C is ś.
        {Hex("06 02 B9 9C"), u"ąś"},
        {Hex("0C 02 00 00 00 B9 9C"), u"ąś"},
        {Hex("12 02 00 00 00 05 01 19 01"), u"ąę"},
        {Hex("14 03 00 00 00 C5 BC 61"), u"ża"},
        // A lone surrogate written as a 3-byte sequence reads back as that one unit.
        {Hex("14 03 00 00 00 ED A0 BD"), std::u16string(1, char16_t(0xD83D))},
        // A 4-byte sequence becomes a surrogate pair.
        {Hex("14 04 00 00 00 F0 9F 98 80"), u"\U0001F600"},
        // Missing continuation, wrong continuation, cut sequence: the empty text.
        {Hex("14 02 00 00 00 C5 41"), u""},
        {Hex("14 03 00 00 00 E2 82 C0"), u""},
        {Hex("14 02 00 00 00 41 C5"), u""},
        {Hex("14 01 00 00 00 80"), u""},
    };
    for (const Case& c : cases) {
        // "short" is the message ByteReader throws when the data runs out.
        ByteReader in(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), "short");
        EXPECT_EQ(ReadTaggedText(in), c.text);
        // Even a rejected UTF-8 sequence must leave the reader at the end of its counted bytes, so
        // the next value starts in the right place.
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(TaggedTextReader, RejectsOtherTagsAndShortData) {
    // An unknown tag, 07 or 00, is "Invalid property value". Any length or count running past the
    // data, the 4-byte counts of FFFFFFFF included, ends in the reader's short-data message.
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {Hex("07 00"), "Invalid property value"},
        {Hex("00"), "Invalid property value"},
        {Hex("06 05 41"), "short"},
        {Hex("12 FF FF FF FF 41 00"), "short"},
        {Hex("14 FF FF FF FF"), "short"},
        {Hex("0C 01 00"), "short"},
        {"", "short"},
    };
    for (const Case& c : cases) {
        ByteReader in(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), "short");
        try {
            ReadTaggedText(in);
            ADD_FAILURE() << "no error for case " << c.message;
        } catch (const MapLoadError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(MapWriter, WritesWhatTheReaderRestoresExceptSelectionAndTransientBits) {
    // This tree uses every field the file keeps: long and non-ASCII texts, extra state bits, node
    // height and alignment, radio options with two check states, and a second top-level node with
    // odd UTF-16.
    RegisterMap map;
    RegisterNode& group = map.AppendTopLevel();
    group.descriptor = {u"Pomiary ciśnienia", u"opis \"grupy\"", u"", u"", u"", u"", u"", u""};
    group.states = kStateVisible | kStateHasChildren | kStateExpanded | kStateSelected | 0x2216 | 0x0400;
    group.nodeHeight = 24;
    group.align = 7;
    RegisterNode& reg = RegisterMap::AppendChild(group);
    reg.descriptor = {u"Baud", u"", u"$10", u"HEX", u"1", u"RW", u"$0003", u"MON"};
    reg.states = kStateInitialized | kStateVisible | kStateHasChildren | kStateDisabled | kStateMultiline;
    for (int i = 0; i < 3; ++i) {
        RegisterNode& option = RegisterMap::AppendChild(reg);
        option.descriptor.Name = u"opcja " + std::u16string(1, char16_t(u'0' + i));
        option.descriptor.DataType = u"BIT";
        option.descriptor.Value = std::u16string(1, char16_t(u'0' + i));
        option.checkType = kCheckRadio;
        option.checkState = i == 1 ? csCheckedNormal : csMixedPressed;
        option.states = kStateVisible | 0x8000;
    }
    RegisterNode& second = map.AppendTopLevel();
    second.descriptor.Tag = std::u16string(400, u'x');
    // A lone surrogate has no UTF-8 form, yet the text must round-trip exactly.
    second.descriptor.Value = u"\U0001F600 \xD800";  // lone surrogates survive in tag 18
    second.descriptor.Description = u"abcd\xDC00";    // and in tag 20

    const std::string bytes = test::SaveToBytes(map);
    // The writer initializes every node it writes.
    map.ForEachNode([](const RegisterNode& n) { EXPECT_TRUE(n.HasState(kStateInitialized)); });

    RegisterMap read;
    ASSERT_EQ(Read(read, bytes), "");
    // Masking each state with 0xDDE9 and clearing selection leaves just the bits the reader
    // restores, so the source tree can be compared with the re-read one.
    map.ForEachNode([](RegisterNode& n) { n.states &= 0xDDE9 & ~kStateSelected; });
    ExpectSameTree(map, read);
    // Writing the re-read tree gives the same bytes, so a save/load cycle is stable.
    EXPECT_EQ(test::SaveToBytes(read), test::SaveToBytes(map));
}

TEST(MapWriter, WritesOneNodeWithItsSubtree) {
    RegisterMap map;
    FillWorkedExample(map);
    map.AppendTopLevel().descriptor.Name = u"other";
    RegisterNode* group = map.TopLevel()[0].get();
    // Saving one node writes only its subtree with a count of 1, which is exactly the worked
    // example. The whole map stores a count of 2 in bytes 12 to 15.
    EXPECT_EQ(test::SaveToBytes(map, group), test::kWorkedExample);
    EXPECT_EQ(test::SaveToBytes(map).substr(12, 4), U32(2));
}

TEST(MapWriter, EmptyMapIsHeaderAndZeroCount) {
    RegisterMap map;
    // An empty map is just the header with count 0. Reading that into a map holding a node leaves
    // the map empty.
    EXPECT_EQ(test::SaveToBytes(map), FileHeader(2, 0));
    RegisterMap read;
    read.AppendTopLevel();
    EXPECT_EQ(Read(read, FileHeader(2, 0)), "");
    EXPECT_TRUE(read.Empty());
}

TEST(VTNodeHandlers, LoadReadsEightValuesAndReportsWhatItConsumed) {
    RegisterNode node;
    node.descriptor = {u"n", u"d", u"1", u"INT", u"1", u"RW", u"-5", u"CAL"};
    std::string payload;
    // VTSaveNode writes the eight descriptor texts. VTLoadNode must report the bytes it used,
    // stopping before the 8 bytes of "trailing".
    VTSaveNode(node, payload);
    payload += "trailing";
    RegisterNode loaded;
    const std::size_t used =
        VTLoadNode(loaded, reinterpret_cast<const unsigned char*>(payload.data()), payload.size());
    EXPECT_EQ(used, payload.size() - 8);
    EXPECT_EQ(loaded.descriptor, node.descriptor);

    RegisterNode partial;
    // Seven bytes cut inside the values, so the load throws, but the fields read before the cut
    // stay in the node.
    EXPECT_THROW(VTLoadNode(partial, reinterpret_cast<const unsigned char*>(payload.data()), 7), MapLoadError);
    EXPECT_EQ(partial.descriptor.Name, u"n");  // kept what was read before the fault
}

TEST(MapReader, OlderVersionsHaveNoCountAndWidenTheStatesByte) {
    // In versions 0 and 1 the base record carries one byte of states, whose bit 7 widens to
    // visible and selected. The values 3 and 2 come back as kCheckRadio and csCheckedNormal.
    for (std::uint16_t version : {0, 1}) {
        SCOPED_TRACE(version);
        const std::string file =
            FileHeader(version) +
            NodeChunk(Chunk(2, BaseRecord1(1, 0x61, 0, 0, 20) +
                                   NodeChunk(Chunk(2, BaseRecord1(0, 0x81, 3, 2)) + Chunk(4, Fields({T6("R")})))) +
                      Chunk(4, Fields({T6("G")}))) +
            NodeChunk(Chunk(2, BaseRecord1(0, 0x00)) + Chunk(4, Fields({T6("second")})));
        RegisterMap map;
        ASSERT_EQ(Read(map, file), "");
        ASSERT_EQ(map.TopLevel().size(), 2u);
        const RegisterNode& group = *map.TopLevel()[0];
        EXPECT_EQ(group.descriptor.Name, u"G");
        EXPECT_EQ(group.states, 0x61 | kStateVisible);
        EXPECT_EQ(group.nodeHeight, 20);
        ASSERT_EQ(group.children.size(), 1u);
        const RegisterNode& reg = *group.children[0];
        EXPECT_EQ(reg.descriptor.Name, u"R");
        // Bit 7 stands for visible and selected; selection is cleared after loading.
        EXPECT_EQ(reg.states, kStateInitialized | kStateVisible);
        EXPECT_EQ(reg.checkType, kCheckRadio);
        EXPECT_EQ(reg.checkState, csCheckedNormal);
        EXPECT_EQ(map.TopLevel()[1]->states, kStateVisible);
        EXPECT_EQ(map.TopLevel()[1]->descriptor.Name, u"second");
    }
}

TEST(MapReader, HeaderUnitFourIsNotChecked) {
    // The header's 16-bit unit at byte offset 8 is altered, yet the file still loads.
    std::string file = test::kWorkedExample;
    file[8] = 0x77;
    file[9] = 0x66;
    RegisterMap map;
    EXPECT_EQ(Read(map, file), "");
    EXPECT_EQ(map.NodeCount(), 2u);
}

TEST(MapReader, CountDecidesHowManyTopLevelNodesAreRead) {
    // Everything after the 16-byte header is the worked example's one top-level node chunk.
    const std::string node = test::kWorkedExample.substr(16);
    struct Case {
        std::uint32_t count;
        std::string rest;
        std::size_t topLevel;
    } cases[] = {
        {0, node + "garbage", 0},
        {1, node + "garbage after the counted nodes", 1},
        {5, node + node, 2},  // fewer chunks than counted: stop at the end, no error
        {2, node + node, 2},
    };
    // The count alone decides how many nodes are read, so bytes after the counted nodes are never
    // looked at. A count larger than the chunks present stops at the end of the data without
    // error.
    for (const Case& c : cases) {
        RegisterMap map;
        EXPECT_EQ(Read(map, FileHeader(2, c.count) + c.rest), "") << c.count;
        EXPECT_EQ(map.TopLevel().size(), c.topLevel) << c.count;
    }
}

TEST(MapReader, SkipsWhatItDoesNotNeed) {
    // Each variant must still yield the same descriptor and states, proving that unknown chunk
    // types and sizes are skipped. So are bytes after the eight values, a caption differing from
    // the name, empty or negative-size user data after a good one, a negative-size caption and
    // sub-chunks out of order.
    const std::string fields = Fields({T6("R"), T6("d"), T6("1"), T6("WORD"), T6("1"), T6("RO")});
    struct Case {
        const char* what;
        std::string node;
    } cases[] = {
        {"other chunk type", NodeChunk(Chunk(7, "xyz") + Chunk(2, BaseRecord2(0, 0x81)) + Chunk(4, fields) +
                                       Chunk(-3, "") + Chunk(99, std::string(40, '\x04')))},
        {"extra bytes in the user data", NodeChunk(Chunk(2, BaseRecord2(0, 0x81)) + Chunk(4, fields + "\x07\x07\x07"))},
        {"caption other than the name",
         NodeChunk(Chunk(2, BaseRecord2(0, 0x81)) + Chunk(4, fields) + Chunk(3, Hex("58 00 59 00 5A")))},
        {"user data chunk of size 0 or less", NodeChunk(Chunk(2, BaseRecord2(0, 0x81)) + Chunk(4, fields) +
                                                        Chunk(4, "") + Hex("04 00 00 00 F0 FF FF FF"))},
        {"caption of negative size", NodeChunk(Chunk(2, BaseRecord2(0, 0x81)) + Chunk(4, fields) +
                                               Hex("03 00 00 00 FE FF FF FF"))},
        {"sub-chunks in another order", NodeChunk(Chunk(3, Hex("52 00")) + Chunk(4, fields) + Chunk(2, BaseRecord2(0, 0x81)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegisterMap map;
        ASSERT_EQ(Read(map, FileHeader(2, 1) + c.node), "");
        ASSERT_EQ(map.TopLevel().size(), 1u);
        EXPECT_EQ(map.TopLevel()[0]->descriptor,
                  (RegisterDescriptor{u"R", u"d", u"1", u"WORD", u"1", u"RO", u"", u""}));
        EXPECT_EQ(map.TopLevel()[0]->states, 0x81);
    }
}

TEST(MapReader, ReportsEachFaultWithItsMessage) {
    const std::string header = FileHeader(2, 1);
    const std::string fields = Fields({T6("R")});
    const std::string good = NodeChunk(Chunk(2, BaseRecord2(0, 0x81)) + Chunk(4, fields));
    std::string badUnit[4];
    int which = 0;
    // Flipping the low bit of the 16-bit units at byte offsets 0, 2, 4 and 10 must each give the
    // format error.
    for (int offset : {0, 2, 4, 10}) {
        badUnit[which] = test::kWorkedExample;
        badUnit[which][offset] ^= 1;
        ++which;
    }
    const char* kShort = "Unable to load tree structure, not enough data available.";
    const char* kFormat = "Unable to load tree structure, the format is wrong.";
    const char* kVersion = "Unable to load tree structure, the version is unknown.";
    const char* kAnchor = "Stream data corrupt. A node's anchor chunk is missing.";
    const char* kEnd = "Stream data corrupt. Unexpected data after node's end position.";
    const char* kProperty = "Invalid property value";
    const char* kRead = "Stream read error";
    // Header faults give the short, format or version messages. Data running out while reading
    // gives "Stream read error". A top-level chunk that is not a node, or a child that is not one,
    // is a missing anchor. A node whose stated size is smaller than what it holds gives the
    // end-position error. A bad tag inside user data, including a value running past its chunk, is
    // an invalid property.
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    } cases[] = {
        {"11 bytes", test::kWorkedExample.substr(0, 11), kShort},
        {"empty file", "", kShort},
        {"unit 0", badUnit[0], kFormat},
        {"unit 1", badUnit[1], kFormat},
        {"unit 2", badUnit[2], kFormat},
        {"unit 5", badUnit[3], kFormat},
        {"version 3", FileHeader(3) + U32(1) + good, kVersion},
        {"version 0xFFFF", FileHeader(0xFFFF), kVersion},
        {"count missing", FileHeader(2).substr(0, 12), kRead},
        {"count cut", FileHeader(2, 1).substr(0, 14), kRead},
        {"top-level chunk of type 2", header + Chunk(2, BaseRecord2(0, 0x81)), kAnchor},
        {"child chunk not a node", header + NodeChunk(Chunk(2, BaseRecord2(1, 0xC1) + Chunk(4, fields))), kAnchor},
        {"node size too small", header + Hex("01 00 00 00 10 00 00 00") + Chunk(2, BaseRecord2(0, 0x81)), kEnd},
        {"node size negative", header + Hex("01 00 00 00 F8 FF FF FF") + Chunk(2, BaseRecord2(0, 0x81)), kEnd},
        {"wrong tag", header + NodeChunk(Chunk(4, Hex("08 00"))), kProperty},
        {"fewer than eight values, chunk follows",
         header + NodeChunk(Chunk(4, T6("R") + T6("d")) + Chunk(3, Hex("52 00"))), kProperty},
        {"fewer than eight values at the end", header + Hex("01 00 00 00 20 00 00 00") + Chunk(4, T6("R")), kRead},
        {"value runs past its chunk into the next",
         header + NodeChunk(Chunk(4, T6("R") + Hex("06 09 41")) + Chunk(7, std::string(20, 'x'))), kProperty},
        {"user data chunk cut by the file end", (header + good).substr(0, (header + good).size() - 3), kRead},
        {"trailing bytes of a user data chunk cut",
         header + Hex("01 00 00 00 60 00 00 00") + Chunk(2, BaseRecord2(0, 0x81)) +
             Hex("04 00 00 00 40 00 00 00") + fields,
         kRead},
        {"file ends in a node header", header + Hex("01 00 00"), kRead},
        {"file ends in a sub-chunk header", header + Hex("01 00 00 00 20 00 00 00 02 00"), kRead},
        {"file ends in a base record", header + Hex("01 00 00 00 20 00 00 00 02 00 00 00 11 00 00 00 00 00"), kRead},
        {"file ends before a child", header + NodeChunk(Chunk(2, BaseRecord2(2, 0xC1) + good)), kRead},
        {"other chunk with negative size", header + NodeChunk(Hex("09 00 00 00 F0 FF FF FF")), kRead},
        {"other chunk past the end", header + Hex("01 00 00 00 40 00 00 00 09 00 00 00 30 00 00 00 41"), kRead},
        {"caption past the end", header + Hex("01 00 00 00 40 00 00 00 03 00 00 00 30 00 00 00 41"), kRead},
        {"node ends beyond the file", header + Hex("01 00 00 00 40 00 00 00") + Chunk(2, BaseRecord2(0, 0x81)), kRead},
    };
    // Each file is read into a fresh map, so one case cannot leak into the next.
    for (const Case& c : cases) {
        RegisterMap map;
        EXPECT_EQ(Read(map, c.file), c.message) << c.what;
    }
}

TEST(MapReader, KeepsWhatWasReadBeforeAFault) {
    // The example cut inside the group's user data: G's Name and Description were read.
    RegisterMap map;
    map.AppendTopLevel().descriptor.Name = u"previous";
    // Cutting at 150 of 190 bytes stops inside the group's user data. The earlier top-level node
    // "previous" is gone, replaced by what was read.
    EXPECT_EQ(Read(map, test::kWorkedExample.substr(0, 150)), "Stream read error");
    ASSERT_EQ(map.TopLevel().size(), 1u);
    const RegisterNode& group = *map.TopLevel()[0];
    EXPECT_EQ(group.descriptor.Name, u"G");
    EXPECT_EQ(group.states, 0xC1);
    ASSERT_EQ(group.children.size(), 1u);
    EXPECT_EQ(group.children[0]->descriptor,
              (RegisterDescriptor{u"R", u"", u"1", u"WORD", u"1", u"RO", u"", u""}));

    // A header fault leaves the map empty.
    EXPECT_EQ(Read(map, "short"), "Unable to load tree structure, not enough data available.");
    EXPECT_TRUE(map.Empty());

    // A fault in the second top-level node keeps the first whole.
    const std::string second = test::kWorkedExample.substr(16);
    // Both nodes are counted, but the second is cut after 60 bytes. Its child already exists,
    // while that child's name has not yet been read.
    std::string file = FileHeader(2, 2) + second + second.substr(0, 60);
    EXPECT_EQ(Read(map, file), "Stream read error");
    ASSERT_EQ(map.TopLevel().size(), 2u);
    EXPECT_EQ(map.TopLevel()[0]->children.size(), 1u);
    EXPECT_EQ(map.TopLevel()[1]->children.size(), 1u);
    EXPECT_EQ(map.TopLevel()[1]->children[0]->descriptor.Name, u"");
}

TEST(MapReader, ClearsSelectionOnEveryLoadedNode) {
    // The version 2 states here include selection on both nodes, and it must be cleared on each.
    const std::string file =
        FileHeader(2, 1) + NodeChunk(Chunk(2, BaseRecord2(1, 0x1C1) + Leaf(Fields({T6("R")}), 0x181)) +
                                     Chunk(4, Fields({T6("G")})));
    RegisterMap map;
    ASSERT_EQ(Read(map, file), "");
    map.ForEachNode([](const RegisterNode& n) { EXPECT_FALSE(n.HasState(kStateSelected)); });
    EXPECT_EQ(map.NodeCount(), 2u);
}

TEST(MapReader, ClearsSelectionOnAPartlyReadNodeToo) {
    // Found by fuzzing: version 1 widens a states byte with bit 7 to visible and selected.
    const std::string file =
        FileHeader(1) + NodeChunk(Chunk(2, BaseRecord1(1, 0xE1) + NodeChunk(Chunk(2, BaseRecord1(0, 0x81)) +
                                                                            Chunk(4, T6("R") + Hex("09")))));
    RegisterMap map;
    // In version 1, bit 7 widens to visible and selected. The child fails at tag 09 in its user
    // data, yet both partly read nodes lose selection and stay visible.
    EXPECT_EQ(Read(map, file), "Invalid property value");
    ASSERT_EQ(map.NodeCount(), 2u);
    map.ForEachNode([](const RegisterNode& n) {
        EXPECT_FALSE(n.HasState(kStateSelected));
        EXPECT_TRUE(n.HasState(kStateVisible));
    });
}

TEST(MapReader, ReportsEveryCalibrationNodeAsItIsRead) {
    // Count 3 and three leaves tagged "CAL", "cal" and "CAL". The trailing two bytes lie after the
    // counted nodes and are ignored.
    const std::string file =
        FileHeader(2, 3) + Leaf(Fields({T6("a"), T6(""), T6("1"), T6("INT"), T6("1"), T6("RW"), T6("0"), T6("CAL")})) +
        Leaf(Fields({T6("b"), T6(""), T6(""), T6(""), T6(""), T6(""), T6(""), T6("cal")})) +
        Leaf(Fields({T6("c"), T6(""), T6(""), T6(""), T6(""), T6(""), T6(""), T6("CAL")})) + Hex("01 00");
    RegisterMap map;
    int seen = 0;
    std::vector<std::size_t> nodesWhenSeen;
    // The callback fires as each matching node is read, after it joins the map. The tag check is
    // case-sensitive, so "cal" is not reported. That gives two calls, seen at node counts 1 and 3.
    EXPECT_EQ(Read(map, file,
                   [&] {
                       ++seen;
                       nodesWhenSeen.push_back(map.NodeCount());
                   }),
              "");
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(nodesWhenSeen, (std::vector<std::size_t>{1, 3}));

    // Reported even when the load fails later.
    seen = 0;
    // Cutting 30 bytes breaks the third node after the first calibration node has already been
    // reported.
    EXPECT_EQ(Read(map, file.substr(0, file.size() - 30), [&] { ++seen; }), "Stream read error");
    EXPECT_EQ(seen, 1);
}

TEST(MapReader, HugeChildCountInATinyFileFailsWithoutReservingMemory) {
    // Version 1: 12-byte header, node header, base header, 12-byte record: 40 bytes.
    const std::string file = FileHeader(1) + Hex("01 00 00 00 14 00 00 00 02 00 00 00 0C 00 00 00") +
                             BaseRecord1(0xFFFFFFFF, 0x41);
    // The base record claims 0xFFFFFFFF children, but children are created one at a time as chunks
    // arrive, so the first missing chunk fails with one child present.
    ASSERT_EQ(file.size(), 40u);
    RegisterMap map;
    EXPECT_EQ(Read(map, file), "Stream read error");
    ASSERT_EQ(map.TopLevel().size(), 1u);
    EXPECT_EQ(map.TopLevel()[0]->children.size(), 1u);

    // Many empty child chunks: as many nodes as the bytes hold, no more.
    std::string many = FileHeader(2, 1) + Hex("01 00 00 00 FF FF FF 7F") + Chunk(2, BaseRecord2(0xFFFFFFFF, 0xC1));
    // The group's size of 0x7FFFFFFF and its huge child count let 1000 empty node chunks be read
    // as children. One more child is created before the data runs out, which gives 1001.
    for (int i = 0; i < 1000; ++i) many += NodeChunk("");
    EXPECT_EQ(Read(map, many), "Stream read error");
    EXPECT_EQ(map.TopLevel()[0]->children.size(), 1001u);
}

TEST(MapReader, ReadsAndWritesNodesNestedVeryDeep) {
    // A chain 100000 nodes deep, each the only child of the one above, for saving, loading,
    // searching and releasing.
    constexpr int kDepth = 100000;
    RegisterMap map;
    RegisterNode* node = &map.AppendTopLevel();
    for (int i = 1; i < kDepth; ++i) {
        node->states = kStateVisible | kStateHasChildren;
        node = &RegisterMap::AppendChild(*node);
    }
    node->descriptor.Name = u"deepest";
    const std::string bytes = test::SaveToBytes(map);

    RegisterMap read;
    ASSERT_EQ(Read(read, bytes), "");
    int depth = 1;
    // The walk follows the first child down, counting levels.
    const RegisterNode* at = read.First();
    while (!at->children.empty()) at = at->children[0].get(), ++depth;
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(at->descriptor.Name, u"deepest");
    // FindNodeByName must reach the deepest node as well.
    EXPECT_EQ(FindNodeByName(read, u"deepest"), at);

    // Cut in the middle: a deep partial map, released without recursion.
    RegisterMap cut;
    // Half the bytes still hold well over a thousand nested nodes read before the error.
    EXPECT_EQ(Read(cut, bytes.substr(0, bytes.size() / 2)), "Stream read error");
    EXPECT_GT(cut.NodeCount(), 1000u);
}

TEST(MapReader, ReplacesTheWholeMap) {
    RegisterMap map;
    ASSERT_EQ(Read(map, test::kWorkedExample), "");
    // A second read into the same map replaces it rather than appending, so there are still two
    // nodes and the top node is again at row 0.
    ASSERT_EQ(Read(map, test::kWorkedExample), "");
    EXPECT_EQ(map.NodeCount(), 2u);
    EXPECT_EQ(map.TopLevel()[0]->row, 0u);
}

TEST(MapReader, ReadsAHundredThousandRegistersQuickly) {
    RegisterMap map;
    // 5000 groups of 20 registers make 100000 registers and 105000 nodes.
    for (int g = 0; g < 5000; ++g) {
        RegisterNode& group = map.AppendTopLevel();
        group.descriptor.Name = u"Grupa pomiarów";
        group.states = kStateVisible | kStateHasChildren;
        for (int r = 0; r < 20; ++r) {
            RegisterNode& reg = RegisterMap::AppendChild(group);
            reg.descriptor = {u"Napięcie fazy", u"", u"$100", u"REAL", u"2", u"RO", u"230,00", u""};
            reg.states = kStateVisible;
        }
    }
    const std::string bytes = test::SaveToBytes(map);
    RegisterMap read;
    // Only the read is timed, not building or saving the map.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Read(read, bytes), "");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(read.NodeCount(), 105000u);
    // The release target is 100 ms; sanitizers and a shared machine get a wide margin.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kvb
