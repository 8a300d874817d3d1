// The map tool run as a program: dump, build, their round trip and their exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "regmap/map_file.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

// Fixture for running the kvb10map program: every test gets its own fixture object, and this
// object holds the directory where the test writes its inputs and where the tool writes its maps.
class MapTool : public ::testing::Test {
protected:
    // Returns the program's exit status and its captured standard output and error, which every
    // assertion below inspects; the fixture's directory is handed to RunProgram along with the
    // arguments.
    test::ProgramRun Run(const std::vector<std::string>& args) { return test::RunProgram("kvb10map", args, dir_.Path()); }

    // Puts the bytes into a file in the fixture's directory and returns the full path, so a test
    // can pass the new file straight to the tool on its command line.
    std::string Write(const std::string& name, const std::string& bytes) {
        dir_.WriteFile(name, bytes);
        return (dir_ / name).string();
    }

    // Every file a test writes or builds lands here; ExitStatusesAndMessages relies on this to
    // check afterwards that no failed build left output behind.
    test::TempDir dir_;
};

// The example group G holding register R; every omitted key takes its default.
constexpr char kExampleJson[] = R"({
  "nodes": [
    {"Name": "G", "children": [
      {"Name": "R", "Address": "1", "DataType": "WORD", "Count": "1", "Access": "RO"}
    ]}
  ]
})";

// The exact text that dump prints for the map built from kExampleJson: the version header, then
// every key of every node in a fixed order, including those that build filled in, such as states
// 193 for the group and 129 for the register, and nodeHeight 18.
constexpr char kExampleDump[] = R"({
  "version": 2,
  "nodes": [
    {
      "Name": "G",
      "Description": "",
      "Address": "",
      "DataType": "",
      "Count": "",
      "Access": "",
      "Value": "",
      "Tag": "",
      "checkType": 0,
      "checkState": 0,
      "states": 193,
      "nodeHeight": 18,
      "align": 0,
      "children": [
        {
          "Name": "R",
          "Description": "",
          "Address": "1",
          "DataType": "WORD",
          "Count": "1",
          "Access": "RO",
          "Value": "",
          "Tag": "",
          "checkType": 0,
          "checkState": 0,
          "states": 129,
          "nodeHeight": 18,
          "align": 0,
          "children": []
        }
      ]
    }
  ]
}
)";

// Build must print nothing to standard output. Dump must reproduce kExampleDump byte for byte,
// which pins both the key order and the default that build chose for each omitted key.
TEST_F(MapTool, BuildFillsDefaultsAndDumpWritesEveryKey) {
    const std::string json = Write("example.json", kExampleJson);
    const std::string map = (dir_ / "example.dat").string();
    const test::ProgramRun build = Run({"build", json, "-o", map});
    ASSERT_EQ(build.status, 0) << build.err;
    // Only the length of the binary file is checked here; its content is checked indirectly
    // through the dump comparison below.
    EXPECT_EQ(test::ReadWholeFile(map).size(), 190u);
    EXPECT_EQ(build.out, "");

    const test::ProgramRun dump = Run({"dump", map});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, kExampleDump);
    EXPECT_EQ(dump.err, "");
}

// Two properties per sample: building the sample's JSON source gives exactly the .dat found beside
// the binaries, and dumping that map and building the dump again gives identical bytes, so dump
// loses nothing that build needs.
TEST_F(MapTool, SampleMapsSurviveDumpAndBuild) {
    for (const char* name : {"demo", "simple"}) {
        SCOPED_TRACE(name);
        const std::string source = std::string(KVB_SOURCE_DIR) + "/maps/" + name + ".json";
        const std::string sample = std::string(KVB_BIN_DIR) + "/" + name + ".dat";
        // built.dat and again.dat are shared by both passes of the loop; each build overwrites
        // what the previous pass left.
        const std::string built = (dir_ / "built.dat").string();
        ASSERT_EQ(Run({"build", source, "-o", built}).status, 0);
        EXPECT_EQ(test::ReadWholeFile(built), test::ReadWholeFile(sample));

        const test::ProgramRun dump = Run({"dump", built});
        ASSERT_EQ(dump.status, 0) << dump.err;
        const std::string again = (dir_ / "again.dat").string();
        const test::ProgramRun rebuild = Run({"build", Write("dumped.json", dump.out), "-o", again});
        ASSERT_EQ(rebuild.status, 0) << rebuild.err;
        EXPECT_EQ(test::ReadWholeFile(again), test::ReadWholeFile(built));
    }
}

// The JSON escapes for quote, backslash, tab, U+0001 and a surrogate pair must decode into the
// stored UTF-16 texts. On the way back out, dump re-escapes the control characters but writes the
// emoji as plain UTF-8.
TEST_F(MapTool, TextsKeepEveryCharacterThroughJson) {
    // The raw string keeps the backslashes, so the tool itself, not the C++ compiler, has to
    // decode these escapes.
    const std::string json = Write("texts.json", R"({"version": 2, "nodes": [
        {"Name": "Zażółć \"gęślą\" \\ jaźń\t\u0001", "Description": "\ud83d\ude00", "Value": "/"}]})");
    const std::string map = (dir_ / "texts.dat").string();
    ASSERT_EQ(Run({"build", json, "-o", map}).status, 0);
    RegisterMap read;
    LoadRegisterMap(read, map);
    ASSERT_EQ(read.TopLevel().size(), 1u);
    EXPECT_EQ(read.First()->descriptor.Name, u"Zażółć \"gęślą\" \\ jaźń\t\u0001");
    EXPECT_EQ(read.First()->descriptor.Description, u"\U0001F600");
    // The node has no states key, so build gives it these two flags by default.
    EXPECT_EQ(read.First()->states, kStateInitialized | kStateVisible);

    const test::ProgramRun dump = Run({"dump", map});
    EXPECT_NE(dump.out.find(R"("Name": "Zażółć \"gęślą\" \\ jaźń\u0009\u0001")"), std::string::npos) << dump.out;
    // These four bytes are the UTF-8 form of U+1F600, so the surrogate pair read from the source
    // became one code point and is not escaped on output.
    EXPECT_NE(dump.out.find("\"Description\": \"\xF0\x9F\x98\x80\""), std::string::npos);
}

// Each case must end with its exit code, print its text somewhere in standard error, and print
// nothing to standard output. Code 2 is for command-line misuse; code 1 is for failures to read,
// parse, check or write files.
TEST_F(MapTool, ExitStatusesAndMessages) {
    const std::string good = Write("good.json", kExampleJson);
    const std::string out = (dir_ / "out.dat").string();
    const std::string fifo = (dir_ / "fifo").string();
    // A named pipe with no writer: an ordinary read of it would wait for ever, so the tool has to
    // reject it by its file type before reading.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: no disk space taken.
    const std::string oversized = Write("oversized.json", "");
    // One byte past 64 MiB, the size at which the case below expects refusal.
    std::filesystem::resize_file(oversized, 64 * 1024 * 1024 + 1);
    // A failing invocation: its arguments, the expected exit status, and a piece of text that must
    // appear in standard error.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errPart;
    } cases[] = {
        {{}, 2, "usage: kvb10map dump MAP.dat"},
        {{"convert", good}, 2, "unknown command \"convert\""},
        {{"dump"}, 2, "usage:"},
        {{"dump", "a.dat", "b.dat"}, 2, "usage:"},
        {{"build", good}, 2, "usage:"},
        {{"build", "-o", out}, 2, "usage:"},
        {{"build", good, "-o"}, 2, "usage:"},
        {{"build", good, "extra.json", "-o", out}, 2, "usage:"},
        {{"dump", (dir_ / "missing.dat").string()}, 1,
         "Cannot open file \"" + (dir_ / "missing.dat").string() + "\". No such file or directory\n"},
        {{"dump", Write("short.dat", "0123456789A")}, 1, "Unable to load tree structure, not enough data available.\n"},
        {{"dump", dir_.Path().string()}, 1, "Is a directory"},
        {{"build", (dir_ / "missing.json").string(), "-o", out}, 1, "No such file or directory"},
        {{"build", Write("syntax.json", "{\"nodes\": [\n  {\"Name\": \"a\",}\n]}"), "-o", out}, 1, "line 2, column 16"},
        {{"build", Write("cut.json", "{\"nodes\": ["), "-o", out}, 1, "line 1, column 12"},
        {{"build", Write("latin2.json", "{\"nodes\": [{\"Name\": \"\xB1\"}]}"), "-o", out}, 1, "line 1, column 22"},
        {{"build", Write("type.json", R"({"nodes": [{"children": [{}, {"Address": 5}]}]})"), "-o", out}, 1,
         "nodes[0].children[1]: \"Address\" must be a text"},
        {{"build", Write("range.json", R"({"nodes": [{"checkType": 256}]})"), "-o", out}, 1,
         "nodes[0]: \"checkType\" must be a whole number from 0 to 255"},
        {{"build", Write("negative.json", R"({"nodes": [{"states": -1}]})"), "-o", out}, 1, "\"states\" must be"},
        {{"build", Write("key.json", R"({"nodes": [{"name": "x"}]})"), "-o", out}, 1, "nodes[0]: unknown key \"name\""},
        {{"build", Write("version.json", R"({"version": 1, "nodes": []})"), "-o", out}, 1, "\"version\" must be 2"},
        {{"build", Write("nonodes.json", R"({"version": 2})"), "-o", out}, 1, "\"nodes\" is missing"},
        {{"build", Write("array.json", "[]"), "-o", out}, 1, "must be an object"},
        {{"build", Write("children.json", R"({"nodes": [{"children": {}}]})"), "-o", out}, 1,
         "\"children\" must be an array"},
        {{"build", good, "-o", (dir_ / "no such dir" / "x.dat").string()}, 1, "Cannot write file"},
        // Once the program ended with "terminate called" (exit 134).
        {{"build", Write("huge.json", "{\"nodes\": [\n  {\"checkType\": 1e400}]}"), "-o", out}, 1,
         "huge.json: parse error at line 2, column 21: number overflow parsing '1e400'\n"},
        {{"build", Write("huge2.json", "[-1E+999]"), "-o", out}, 1, "line 1, column 8: number overflow parsing '-1E+999'"},
        // Sources that are no regular file once blocked for ever, filled memory, or read as empty.
        {{"build", fifo, "-o", out}, 1, "Cannot open file \"" + fifo + "\". It is a FIFO, not a JSON file\n"},
        {{"build", "/dev/zero", "-o", out}, 1, "Cannot open file \"/dev/zero\". It is a character device, not a JSON file\n"},
        {{"build", dir_.Path().string(), "-o", out}, 1, "Cannot open file \"" + dir_.Path().string() + "\". Is a directory\n"},
        {{"build", oversized, "-o", out}, 1, "It is larger than 64 MiB, far beyond any register map\n"},
        {{"build", good, "-o", dir_.Path().string()}, 1, "Cannot write file \"" + dir_.Path().string() + "\". Is a directory\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) joined += arg + " ";
        // The joined arguments label any failure, so it is clear which case broke.
        SCOPED_TRACE(joined);
        const test::ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.exitCode);
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Every case that names out fails, so the file must never have been created.
    EXPECT_FALSE(std::filesystem::exists(out));
    // The last case builds into the directory itself; this checks that the failed write left no
    // file named after the directory with .tmp added.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path().string() + ".tmp")) << "a failed build leaves nothing";

    // Unlike the usage errors above, which go to standard error with status 2, --help prints the
    // usage to standard output and succeeds.
    const test::ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kvb10map build MAP.json -o MAP.dat"), std::string::npos);
}

TEST_F(MapTool, DumpToAFullDiskSaysSo) {
    const std::string map = (dir_ / "example.dat").string();
    ASSERT_EQ(Run({"build", Write("example.json", kExampleJson), "-o", map}).status, 0);
    // /dev/full is passed to RunProgram as a fourth argument; every write there fails with ENOSPC,
    // and dump has to report that and exit 1 rather than exit 0 with its output lost.
    const test::ProgramRun dump = test::RunProgram("kvb10map", {"dump", map}, dir_.Path(), "/dev/full");
    EXPECT_EQ(dump.status, 1);
    EXPECT_EQ(dump.err, "Cannot write to standard output. No space left on device\n");
}

// Building once took time with the square of the node count: 16,000 nodes 22 s with the
// sanitizers, now about 1.5 s.
TEST_F(MapTool, BuildTimeGrowsWithTheNodeCountOnly) {
    // One group holding kNodes sibling registers, each with a distinct name and address, so the
    // time depends on the node count alone.
    std::string json = R"({"version": 2, "nodes": [{"Name": "G", "children": [)";
    constexpr int kNodes = 16000;
    for (int i = 0; i < kNodes; ++i)
        json += std::string(i == 0 ? "" : ",") + R"({"Name": "R)" + std::to_string(i) + R"(", "Address": ")" +
                std::to_string(i) + R"(", "DataType": "WORD", "Count": "1", "Access": "RO"})";
    json += "]}]}";
    const std::string source = Write("wide.json", json);
    const auto start = std::chrono::steady_clock::now();
    const test::ProgramRun build = Run({"build", source, "-o", (dir_ / "wide.dat").string()});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(build.status, 0) << build.err;
    // A generous bound that still catches a build whose time grows with the square of the node
    // count.
    EXPECT_LT(took, std::chrono::seconds(10));
    RegisterMap map;
    LoadRegisterMap(map, (dir_ / "wide.dat").string());
    // The registers plus their group G.
    EXPECT_EQ(map.NodeCount(), kNodes + 1U);
}

TEST_F(MapTool, DeepMapsDumpAndAbsurdNestingIsRefused) {
    // Builds the map in memory and saves it directly, without going through the JSON builder, so
    // it can hold a map nested deeper than build accepts. Each returned map is a single path of
    // depth nodes.
    auto chain = [](int depth) {
        RegisterMap map;
        RegisterNode* node = &map.AppendTopLevel();
        // AppendChild returns the new child, so each pass descends one more level.
        for (int i = 1; i < depth; ++i) node = &RegisterMap::AppendChild(*node);
        std::ostringstream bytes;
        SaveRegisterMap(bytes, map);
        return bytes.str();
    };
    // 12,000 levels is above build's limit, but dump has to print such a map anyway.
    const test::ProgramRun deep = Run({"dump", Write("deep.dat", chain(12000))});
    ASSERT_EQ(deep.status, 0) << deep.err;
    // The JSON that dump just produced is refused by build, because its nesting passes 10,000
    // levels.
    const test::ProgramRun refused = Run({"build", Write("deep.json", deep.out), "-o", (dir_ / "deep2.dat").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("nested deeper than 10000 levels"), std::string::npos) << refused.err;

    // 5,000 levels is within the limit: dumping and building again has to reproduce exactly the
    // bytes SaveRegisterMap wrote.
    const std::string bytes = chain(5000);
    const test::ProgramRun dump = Run({"dump", Write("d5000.dat", bytes)});
    ASSERT_EQ(dump.status, 0);
    ASSERT_EQ(Run({"build", Write("d5000.json", dump.out), "-o", (dir_ / "again.dat").string()}).status, 0);
    EXPECT_EQ(test::ReadWholeFile(dir_ / "again.dat"), bytes);
}

}  // namespace
}  // namespace kvb
