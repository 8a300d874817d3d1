/*
 * Checks the CSV formatting helpers: field quoting, number text, the header row, data rows with
 * local time, and the default file name. The fixture pins TZ to a fixed rule so local time comes
 * out the same on every machine. It restores the previous TZ after each test.
 */
#include "record/csv_row.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace kvb {
namespace {

// Local time fixed for the test: Warsaw's rules without a data base.
class CsvRowTest : public ::testing::Test {
protected:
    // tzset makes the time conversions read the new TZ. The POSIX rule is one hour ahead of UTC
    // and two in summer, switching on the last Sunday of March and at 03:00 on the last Sunday of
    // October.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz != nullptr) savedTz_ = tz;
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    // Restores TZ, or removes it if it was unset, so later tests see the machine's own zone.
    void TearDown() override {
        if (hadTz_)
            ::setenv("TZ", savedTz_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

// 2024-03-05 13:05:09.123 UTC
constexpr std::int64_t kWinterMs = 1709643909123;
// 2024-07-01 10:00:00.007 UTC
constexpr std::int64_t kSummerMs = 1719828000007;

TEST(CsvField, QuotesOnlyWhereNeeded) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"12.5", "12.5"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"zażółć", "zażółć"},
        {"in side", "in side"},
    };
    // Quoting happens for commas, quotes, CR, LF and leading or trailing spaces. Inner quotes are
    // doubled, while inner spaces and non-ASCII text pass bare.
    for (auto [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

TEST(CsvNumber, ShortestTextThatReadsBackTheSame) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},        {-0.0, "-0"},   {12.5, "12.5"},    {0.1, "0.1"},         {-273.15, "-273.15"},
        {65535, "65535"},  {-2147483648.0, "-2147483648"},    {1e-7, "1e-07"},      {12.3456789012, "12.3456789012"},
        {18446744073709551615.0, "18446744073709551616"},
    };
    // -0 keeps its sign, and 1e-7 prints with a two-digit exponent. 2^64-1 has no exact double, so
    // it is stored as 2^64 and printed exactly. EXPECT_EQ treats -0.0 and 0.0 as equal, so only
    // the text checks the sign.
    for (auto [value, text] : cases) {
        EXPECT_EQ(CsvNumber(value), text);
        double back = 0;
        const std::string written = CsvNumber(value);
        std::from_chars(written.data(), written.data() + written.size(), back);
        EXPECT_EQ(back, value) << text;
    }
}

TEST(CsvHeaderRow, TimeColumnsThenNameAndAddress) {
    // An empty register list leaves just the two time columns, and a header field containing a
    // comma is quoted as a whole.
    EXPECT_EQ(CsvHeaderRow({}), "Czas,Czas od startu [s]\r\n");
    EXPECT_EQ(CsvHeaderRow({{"SIG", "4"}, {"T,1", "$10"}, {"Napięcie", "20"}}),
              "Czas,Czas od startu [s],SIG (4),\"T,1 ($10)\",Napięcie (20)\r\n");
}

TEST_F(CsvRowTest, LocalIsoTimeSecondsAndReadings) {
    const std::vector<Reading> readings{12.5, std::monostate{}, std::string("a,b"), -3.0};
    // The winter instant prints one hour ahead of UTC and the summer one two hours ahead.
    // 3600.0996 s rounds to 3600.100, and a missing reading leaves an empty field between commas.
    EXPECT_EQ(CsvRow({kWinterMs, 0.0}, readings), "2024-03-05T14:05:09.123,0.000,12.5,,\"a,b\",-3\r\n");
    EXPECT_EQ(CsvRow({kSummerMs, 3600.0996}, std::vector<Reading>{std::monostate{}}),
              "2024-07-01T12:00:00.007,3600.100,\r\n");
    EXPECT_EQ(CsvRow({0, 1.5}, {}), "1970-01-01T01:00:00.000,1.500\r\n");
}

TEST_F(CsvRowTest, DefaultFileNameFromDeviceSlaveAndStart) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"abc.dat", "1", "abc_SLV1_2024-03-05_14-05-09.csv"},
        {"KV-10", "247", "KV-10_SLV247_2024-03-05_14-05-09.csv"},
        {"a/b:c*.dat", "$0A", "a_b_c__SLV$0A_2024-03-05_14-05-09.csv"},
        {"", "1", "_SLV1_2024-03-05_14-05-09.csv"},
    };
    // '/', ':' and '*' each become '_' and a .dat ending is dropped, so a/b:c*.dat gives a_b_c_
    // followed by _SLV. Hyphens and $ are kept, and an empty device name leaves the file name
    // starting with _SLV.
    for (auto [device, slave, name] : cases) EXPECT_EQ(DefaultCsvFileName(device, slave, kWinterMs), name);
}

}  // namespace
}  // namespace kvb
