// kvb10cli record over several registers against the simulator: the log lines of every tick, the
// CSV file written as it runs (read back with Python's csv module), a device pulled in the middle,
// Ctrl-C, and a one-register recording unchanged.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "regmap/text_codec.h"
#include "tests/modbus/block_cases.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find(separator, at)) != std::string::npos; at = end + 1)
        parts.push_back(text.substr(at, end - at));
    parts.push_back(text.substr(at));
    return parts;
}

// The CSV file as Python's csv module reads it: rows of fields, and whether it writes them back
// as the file holds them.
struct CsvReadBack {
    std::vector<std::vector<std::string>> rows;
    bool writesBackTheSame = false;
};

CsvReadBack ReadBack(const std::filesystem::path& csv, const TempDir& dir) {
    const CommandResult result =
        RunCommand({"/usr/bin/python3", KVB_SOURCE_DIR "/tests/tools/csv_read_back.py", csv.string()}, dir / "py.out");
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> lines = Split(result.output, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    CsvReadBack back;
    if (lines.empty()) return back;
    back.writesBackTheSame = lines.back() == "same";
    lines.pop_back();
    for (const std::string& line : lines) back.rows.push_back(Split(line, '\x1f'));
    return back;
}

// What the simulator serves for each register of BLOKI (the map's values), as a CSV cell holds it.
std::string ExpectedCell(const std::string& name) {
    static const std::map<std::string, std::string> kCells = {
        {"F", "-12.75"},        {"P", "0.125"}, {"N", "-300"}, {"NAZWA", "Zegar \u0141\u00F3d\u017A"},
        {"H", "48879"},         {"OPIS", "Przetwornik KV10, wersja 3.2"}};
    if (const auto found = kCells.find(name); found != kCells.end()) return found->second;
    const int number = std::stoi(name.substr(1));
    return std::to_string(name[0] == 'K' ? 7 * number : 1000 + number);
}

// Milliseconds of the day of "yyyy-mm-ddThh:mm:ss.mmm", or none when the text is not that.
std::optional<long> DayMilliseconds(const std::string& iso) {
    if (!std::regex_match(iso, std::regex("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}"))) return std::nullopt;
    int h = 0, m = 0, s = 0, ms = 0;
    std::sscanf(iso.c_str() + 11, "%d:%d:%d.%d", &h, &m, &s, &ms);
    return ((h * 60L + m) * 60 + s) * 1000 + ms;
}

class CliRecord : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        mapPath_ = WriteBlockMap(*dir_ / "bloki.dat").string();
        sim_ = std::make_unique<SimProcess>(mapPath_);
        BuildBlockMap(map_);
    }
    static void TearDownTestSuite() {
        sim_.reset();
        dir_.reset();
    }

    static std::vector<std::string> Args(const SimProcess& sim, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--port", sim.PortName(), "--map", mapPath_};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    static ProgramRun Run(const std::vector<std::string>& args, const SimProcess& sim = *sim_) {
        return RunProgram("kvb10cli", Args(sim, args), dir_->Path());
    }

    // The registers a name stands for: the group's, or the one named.
    static std::vector<std::string> Registers(const std::vector<std::string>& names) {
        std::vector<std::string> registers;
        for (const std::string& name : names) {
            const RegisterNode* node = FindNodeByName(map_, Utf8ToUtf16Lenient(name));
            if (node->children.empty()) registers.push_back(name);
            for (const auto& child : node->children) registers.push_back(Utf16ToUtf8(child->descriptor.Name));
        }
        return registers;
    }
    static std::string Address(const std::string& name) {
        return Utf16ToUtf8(FindNodeByName(map_, Utf8ToUtf16Lenient(name))->descriptor.Address);
    }
    // What `kvb10cli read` shows for each register: the oracle of a tick line's values.
    static std::map<std::string, std::string> ShownValues() {
        const ProgramRun run = Run({"--one-by-one", "read", "BLOKI"});
        std::map<std::string, std::string> shown;
        for (const std::string& line : Split(run.out, '\n')) {
            const std::vector<std::string> parts = Split(line, '\t');
            if (parts.size() == 2) shown[parts[0]] = parts[1];
        }
        return shown;
    }

    // Every row holds the expected cells; with `lastMayLackCells`, the last row's cells may be empty.
    static void ExpectRows(const CsvReadBack& back, const std::vector<std::string>& registers, bool lastMayLackCells) {
        ASSERT_FALSE(back.rows.empty());
        std::vector<std::string> header = {"Czas", "Czas od startu [s]"};
        for (const std::string& name : registers) header.push_back(name + " (" + Address(name) + ")");
        EXPECT_EQ(back.rows.front(), header);
        for (std::size_t r = 1; r < back.rows.size(); ++r) {
            const std::vector<std::string>& row = back.rows[r];
            ASSERT_EQ(row.size(), header.size()) << "row " << r;
            EXPECT_TRUE(DayMilliseconds(row[0])) << row[0];
            const bool partial = lastMayLackCells && r + 1 == back.rows.size();
            for (std::size_t i = 0; i < registers.size(); ++i)
                if (!partial || !row[i + 2].empty()) {
                    EXPECT_EQ(row[i + 2], ExpectedCell(registers[i])) << "row " << r;
                }
        }
        EXPECT_TRUE(back.writesBackTheSame);
    }

    static std::unique_ptr<TempDir> dir_;
    static std::string mapPath_;
    static std::unique_ptr<SimProcess> sim_;
    static RegisterMap map_;
};

std::unique_ptr<TempDir> CliRecord::dir_;
std::string CliRecord::mapPath_;
std::unique_ptr<SimProcess> CliRecord::sim_;
RegisterMap CliRecord::map_;

struct RecordCase {
    const char* label;
    std::vector<std::string> names;
    std::vector<std::string> options;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.label; }

class CliRecordCases : public CliRecord, public testing::WithParamInterface<RecordCase> {};

// Five ticks 100 ms apart: a header naming each column, a line a tick with every value as a read
// shows it, and the same ticks in the CSV file, times and values.
TEST_P(CliRecordCases, LinesAndCsvRowsOfEveryTick) {
    const RecordCase& c = GetParam();
    const std::filesystem::path csv = *dir_ / (std::string(c.label) + ".csv");
    std::vector<std::string> args = {"record"};
    args.insert(args.end(), c.names.begin(), c.names.end());
    args.insert(args.end(), {"--period", "100", "--count", "5", "--csv", csv.string()});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const std::vector<std::string> registers = Registers(c.names);
    const std::map<std::string, std::string> shown = ShownValues();
    std::string columns = "Czas";
    std::string values;
    for (const std::string& name : registers) {
        columns += "\t" + name + "(" + Address(name) + ")";
        values += "\t" + shown.at(name);
    }
    const std::vector<std::string> lines = Split(run.out, '\n');
    ASSERT_EQ(lines.size(), 2U + 5U + 2U) << run.out;  // header, ticks, closing empty line, end
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("\\d{4}-\\d{2}-\\d{2}\tbloki\\.dat\tSLV1"))) << lines[0];
    EXPECT_EQ(lines[1], columns);
    for (std::size_t t = 2; t < 7; ++t) {
        EXPECT_TRUE(std::regex_match(lines[t].substr(0, 8), std::regex("\\d{2}:\\d{2}:\\d{2}"))) << lines[t];
        EXPECT_EQ(lines[t].substr(8), values);
    }
    EXPECT_EQ(lines[7], "");

    const CsvReadBack back = ReadBack(csv, *dir_);
    ASSERT_EQ(back.rows.size(), 1U + 5U);
    ExpectRows(back, registers, false);
    // Ticks on a 100 ms grid: none before its time, each after the one before (a tick that woke
    // late leaves the grid as it was), none far behind on a slow machine; the wall clock agrees.
    double previous = -1.0;
    for (std::size_t r = 1; r < back.rows.size(); ++r) {
        const double seconds = std::stod(back.rows[r][1]);
        const double slot = 0.1 * static_cast<double>(r - 1);
        EXPECT_GE(seconds, slot - 0.002) << "row " << r << " before its time";
        EXPECT_LT(seconds, slot + 0.4) << "row " << r;
        EXPECT_GT(seconds, previous);
        if (r > 1) {
            const double wall = (*DayMilliseconds(back.rows[r][0]) - *DayMilliseconds(back.rows[r - 1][0])) / 1000.0;
            EXPECT_NEAR(wall, seconds - previous, 0.05);
        }
        previous = seconds;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, CliRecordCases,
    testing::Values(RecordCase{"group_of_every_type", {"BLOKI"}, {}},
                    RecordCase{"group_one_by_one", {"BLOKI"}, {"--one-by-one"}},
                    RecordCase{"several_names", {"K3", "K4", "F", "OPIS", "NAZWA", "H", "L0"}, {}},
                    RecordCase{"group_and_a_name", {"BLOKI", "K9"}, {}}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.label); });

// One register records as it always did, with or without a CSV file beside the lines.
TEST_F(CliRecord, OneRegisterGivesTheLinesItAlwaysGave) {
    const std::regex today(
        "\\d{4}-\\d{2}-\\d{2}\tbloki\\.dat\tSLV1\n"
        "Czas\tF\\(120\\)\n"
        "(\\d{2}:\\d{2}:\\d{2}\t-12,75\n){3}"
        "\n");
    const std::filesystem::path csv = *dir_ / "one.csv";
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--csv", csv.string()}}) {
        std::vector<std::string> args = {"record", "F", "--period", "50", "--count", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::regex_match(run.out, today)) << run.out;
    }
    const CsvReadBack back = ReadBack(csv, *dir_);
    EXPECT_EQ(back.rows.size(), 1U + 3U);
    ExpectRows(back, {"F"}, false);
}

// The tick lines of a recording's output: those after the two header lines, up to the empty line.
std::vector<std::string> TickLines(const std::string& out) {
    std::vector<std::string> lines = Split(out, '\n');
    std::vector<std::string> ticks;
    for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) ticks.push_back(lines[i]);
    return ticks;
}

bool HoldsAValue(const std::string& tickLine) { return tickLine.find_first_not_of('\t', 8) != std::string::npos; }

// The simulator is killed mid-recording, as a pulled adapter: the recording ends at once with a
// clear message, and the CSV file holds every tick that read anything, each row whole.
TEST_F(CliRecord, APulledDeviceLeavesEveryRowReadAndAClearEnd) {
    SimProcess sim(mapPath_);
    const std::filesystem::path csv = *dir_ / "pulled.csv";
    std::thread killer([&sim] {
        std::this_thread::sleep_for(1500ms);
        kill(sim.Pid(), SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Run({"record", "BLOKI", "--period", "100", "--csv", csv.string()}, sim);
    const auto took = std::chrono::steady_clock::now() - start;
    killer.join();

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kvb10cli: port " + sim.PortName() + " has gone"), std::string::npos) << run.err;
    EXPECT_LT(took, 4s) << "kept recording";
    EXPECT_TRUE(run.out.ends_with("\n\n")) << "the closing empty line ends the lines";
    const std::vector<std::string> ticks = TickLines(run.out);
    const std::size_t ticksWithValues =
        static_cast<std::size_t>(std::count_if(ticks.begin(), ticks.end(), HoldsAValue));
    EXPECT_GE(ticksWithValues, 5U) << run.out;

    const CsvReadBack back = ReadBack(csv, *dir_);
    EXPECT_EQ(back.rows.size(), 1U + ticksWithValues);
    ExpectRows(back, Registers({"BLOKI"}), true);
    EXPECT_TRUE(ReadWholeFile(csv).ends_with("\r\n"));
}

// The device stops answering for a while, as with its cable pulled and put back (the simulator
// stopped, then continued): the recording goes on, those ticks' cells empty, a wrong value never.
TEST_F(CliRecord, ADeviceSilentForAWhileLeavesEmptyCellsAndTheRecordingGoesOn) {
    SimProcess sim(mapPath_);
    const std::filesystem::path csv = *dir_ / "silent.csv";
    std::thread cable([&sim] {
        std::this_thread::sleep_for(600ms);
        kill(sim.Pid(), SIGSTOP);
        std::this_thread::sleep_for(1200ms);
        kill(sim.Pid(), SIGCONT);
    });
    const ProgramRun run = Run({"record", "BLOKI", "--period", "100", "--count", "30", "--csv", csv.string()}, sim);
    cable.join();

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": no reply"), std::string::npos) << run.err;
    const CsvReadBack back = ReadBack(csv, *dir_);
    ASSERT_EQ(back.rows.size(), 1U + 30U);
    const std::vector<std::string> registers = Registers({"BLOKI"});
    int emptyRows = 0;
    for (std::size_t r = 1; r < back.rows.size(); ++r) {
        const std::vector<std::string>& row = back.rows[r];
        emptyRows += std::all_of(row.begin() + 2, row.end(), [](const std::string& cell) { return cell.empty(); });
        for (std::size_t i = 0; i < registers.size(); ++i)
            if (!row[i + 2].empty()) {
                EXPECT_EQ(row[i + 2], ExpectedCell(registers[i])) << "row " << r;
            }
    }
    EXPECT_GE(emptyRows, 3);
    ExpectRows(CsvReadBack{{back.rows.front(), back.rows.back()}, back.writesBackTheSame}, registers, false);
}

// Ctrl-C ends an endless recording between ticks: exit 0, the closing line, every row written.
TEST_F(CliRecord, CtrlCEndsCleanlyWithEveryRowWritten) {
    const std::filesystem::path csv = *dir_ / "stopped.csv";
    const std::filesystem::path output = *dir_ / "stopped.out";
    std::vector<std::string> argv = Args(*sim_, {"record", "BLOKI", "--period", "50", "--csv", csv.string()});
    argv.insert(argv.begin(), std::string(KVB_BIN_DIR) + "/kvb10cli");
    ChildProcess cli(argv, output);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The header and four rows.
    while (std::ranges::count(ReadWholeFile(csv), '\n') < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(kill(cli.Pid(), SIGINT), 0);
    EXPECT_EQ(cli.WaitForExit(5000ms), std::optional<int>(0));

    const std::string out = ReadWholeFile(output);
    EXPECT_TRUE(out.ends_with("\n\n")) << out;
    const CsvReadBack back = ReadBack(csv, *dir_);
    EXPECT_GE(back.rows.size(), 1U + 4U);
    EXPECT_EQ(back.rows.size(), 1U + TickLines(out).size());
    ExpectRows(back, Registers({"BLOKI"}), false);
}

}  // namespace
}  // namespace kvb::test
