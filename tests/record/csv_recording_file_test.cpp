/*
 * Checks CsvRecordingFile and WriteCsvFile end to end. Rows written through the file are read back
 * by Python's csv module and must match field for field, including commas, quotes, line breaks and
 * non-ASCII text. A forked writer that exits without any cleanup checks that each row is in the
 * file as soon as it is written. /dev/full and a missing directory check that failures throw
 * CsvFileError naming the path. WriteCsvFile must turn a TrendStore into the same bytes the live
 * file would hold.
 */
#include "record/csv_recording_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <sstream>

#include "record/csv_row.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

// Reads a CSV file with Python's csv module and prints every field in hexadecimal, one per line,
// an empty line after each row: what a script taking the file would see.
constexpr const char* kPythonReader = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    for row in csv.reader(f):
        for field in row:
            print(field.encode('utf-8').hex())
        print()
)";

// Produces two lowercase hex digits per byte, the form of Python's bytes.hex(); the byte 0xC4
// gives "c4". Comparing in hex keeps line breaks inside fields apart from the listing's own line
// breaks.
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

// Builds the listing the Python script should print: one hex line per field and an empty line
// after each row.
std::string ExpectedListing(const std::vector<std::vector<std::string>>& rows) {
    std::string listing;
    for (const auto& row : rows) {
        for (const std::string& field : row) listing += Hex(field) + '\n';
        listing += '\n';
    }
    return listing;
}

// A number goes through CsvNumber as the file writes it, text stays as is, and an empty reading
// becomes an empty field.
std::string FieldOf(const Reading& reading) {
    if (const double* number = std::get_if<double>(&reading)) return CsvNumber(*number);
    if (const std::string* text = std::get_if<std::string>(&reading)) return *text;
    return "";
}

// Names with a comma, a quote and non-ASCII letters force quoting in the header.
const std::vector<RecordedRegister> kRegisters{
    {"SIG", "4"}, {"Napięcie, L1", "$10"}, {"say \"x\"", "7"}, {"NAZWA", "20"}};

// Each row has one reading per register. Together they cover quoting, embedded line breaks,
// leading and trailing spaces, large and tiny numbers, and rows with some or all readings missing.
const std::vector<std::vector<Reading>> kTicks{
    {12.5, 230.25, -1.0, std::string("KV10")},
    {std::monostate{}, 0.1, 65535.0, std::string("a,b \"c\"")},
    {1e-7, std::monostate{}, -2147483648.0, std::string(" two\nlines ")},
    {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
};

TEST(CsvRecordingFile, PythonsCsvModuleReadsItBackUnchanged) {
    test::TempDir dir;
    const auto path = dir / "run.csv";
    std::vector<std::vector<std::string>> expected{{"Czas", "Czas od startu [s]"}};
    for (const RecordedRegister& reg : kRegisters) expected[0].push_back(reg.name + " (" + reg.address + ")");
    {
        // The enclosing scope destroys the file before Python reads it.
        CsvRecordingFile file(path, kRegisters);
        for (std::size_t i = 0; i < kTicks.size(); ++i) {
            const TickTime time{1709643909123 + static_cast<std::int64_t>(i) * 100, i * 0.1};
            file.WriteRow(time, kTicks[i]);
            char seconds[32];
            // Seconds since start are expected with three decimals, so 0.3 becomes 0.300.
            std::snprintf(seconds, sizeof seconds, "%.3f", time.seconds);
            std::vector<std::string> row{IsoLocalTimeText(time.wallMilliseconds), seconds};
            for (const Reading& reading : kTicks[i]) row.push_back(FieldOf(reading));
            expected.push_back(row);
        }
        file.Close();
    }
    const test::CommandResult result =
        test::RunCommand({"/usr/bin/python3", "-c", kPythonReader, path.string()}, dir / "python.out");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, ExpectedListing(expected));
}

TEST(CsvRecordingFile, EachRowIsInTheFileAsSoonAsItIsWritten) {
    test::TempDir dir;
    const auto path = dir / "run.csv";
    // The writer dies without closing anything, as a crashed program would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CsvRecordingFile file(path, kRegisters);
        // _exit ends the process at once, so no destructor or stream flush runs in the child.
        for (int i = 0; i < 3; ++i) file.WriteRow({0, double(i)}, kTicks[0]);
        ::_exit(9);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 9 shows the child got past its three rows, so the file holds only what WriteRow
    // left there.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);

    std::string expected = CsvHeaderRow(kRegisters);
    for (int i = 0; i < 3; ++i) expected += CsvRow({0, double(i)}, kTicks[0]);
    // The file must already hold the header and all three rows, byte for byte.
    EXPECT_EQ(test::ReadWholeFile(path), expected);
}

TEST(CsvRecordingFile, AFailedWriteIsReported) {
    // /dev/full takes the open and refuses every byte, as a full disk does.
    try {
        CsvRecordingFile file("/dev/full", kRegisters);
        FAIL() << "the header was taken";
    } catch (const CsvFileError& error) {
        EXPECT_NE(std::string(error.what()).find("/dev/full"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos) << error.what();
    }
}

TEST(CsvRecordingFile, AFileThatCannotBeMadeIsReported) {
    test::TempDir dir;
    const auto path = dir / "missing" / "run.csv";
    try {
        CsvRecordingFile file(path, kRegisters);
        FAIL() << "opened " << path;
    } catch (const CsvFileError& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
}

TEST(CsvRecordingFile, RowsAfterCloseAreRefused) {
    test::TempDir dir;
    CsvRecordingFile file(dir / "run.csv", kRegisters);
    file.Close();
    EXPECT_THROW(file.WriteRow({0, 0.0}, kTicks[0]), CsvFileError);
    // A second Close after the first must not throw.
    file.Close();
}

TEST(WriteCsvFile, TheWholeRunAsTheLiveFileWouldHaveIt) {
    test::TempDir dir;
    TrendStore store(kRegisters);
    std::string live = CsvHeaderRow(kRegisters);
    // Enough rows to pass the save buffer a few times.
    for (std::size_t i = 0; i < 5000; ++i) {
        const TickTime time{1709643909123 + static_cast<std::int64_t>(i) * 100, i * 0.1};
        store.Append(time, kTicks[i % kTicks.size()]);
        live += CsvRow(time, kTicks[i % kTicks.size()]);
    }
    // The expected text is the header plus each CsvRow in order, the same string the live file
    // would have gathered.
    WriteCsvFile(store, dir / "saved.csv");
    EXPECT_EQ(test::ReadWholeFile(dir / "saved.csv"), live);
    // Writing the same store to /dev/full fails and throws.
    EXPECT_THROW(WriteCsvFile(store, "/dev/full"), CsvFileError);
}

}  // namespace
}  // namespace kvb
