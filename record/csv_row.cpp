/*
 * Builds the text of the CSV file: the header and data rows, each field quoted by CsvField only
 * where needed, numbers written by std::to_chars so the decimal sign is always '.', and the
 * default file name. CsvRow turns each Reading into a cell: a number through CsvNumber, a text
 * through CsvField, and a failed read as an empty cell between commas.
 */
#include "record/csv_row.h"

#include <charconv>
#include <cstdio>

namespace kvb {

namespace {

constexpr std::string_view kRowEnd = "\r\n";
constexpr int kSecondsDecimals = 3;

// An empty field is left unquoted, so it stays an empty cell.
bool NeedsQuotes(std::string_view text) {
    if (text.empty()) return false;
    return text.find_first_of(",\"\r\n") != std::string_view::npos || text.front() == ' ' || text.back() == ' ';
}

std::string SecondsText(double seconds) {
    char text[64];
    // Fixed notation with three decimals, so 12.3456 s becomes "12.346".
    const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, kSecondsDecimals);
    return std::string(text, result.ptr);
}

std::string ReadingText(const Reading& reading) {
    if (const double* number = std::get_if<double>(&reading)) return CsvNumber(*number);
    if (const std::string* text = std::get_if<std::string>(&reading)) return CsvField(*text);
    // A failed read (std::monostate) gives an empty cell.
    return {};
}

// Characters that Linux or Windows refuse in a file name, and control characters.
bool FitsFileName(char c) {
    return static_cast<unsigned char>(c) >= 0x20 && std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos;
}

std::string FileNamePart(std::string_view text) {
    std::string part(text);
    for (char& c : part)
        if (!FitsFileName(c)) c = '_';
    return part;
}

}  // namespace

std::string CsvField(std::string_view text) {
    if (!NeedsQuotes(text)) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the field is doubled: say "a"b becomes "a""b", wrapped in quotes.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvNumber(double value) {
    char text[64];
    // Without a format, to_chars gives the shortest text that reads back to the same double: 0.1
    // gives "0.1".
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string CsvHeaderRow(const std::vector<RecordedRegister>& registers) {
    std::string row = "Czas,Czas od startu [s]";
    // Each register heads its column as "name (address)", quoted when needed: a name "Temp, in"
    // with address "40001" gives "Temp, in (40001)" in quotes.
    for (const RecordedRegister& reg : registers) row += ',' + CsvField(reg.name + " (" + reg.address + ')');
    row += kRowEnd;
    return row;
}

std::string CsvRow(const TickTime& time, std::span<const Reading> readings) {
    std::string row = IsoLocalTimeText(time.wallMilliseconds) + ',' + SecondsText(time.seconds);
    for (const Reading& reading : readings) row += ',' + ReadingText(reading);
    row += kRowEnd;
    return row;
}

std::string DefaultCsvFileName(std::string_view deviceType, std::string_view slaveText,
                               std::int64_t startWallMilliseconds) {
    constexpr std::string_view kMapExtension = ".dat";
    // Only the exact lower-case ".dat" is cut; with "Pump.dat" and slave "3" the name is
    // "Pump_SLV3_<stamp>.csv".
    if (deviceType.ends_with(kMapExtension)) deviceType.remove_suffix(kMapExtension.size());
    const std::tm t = LocalTimeOf(startWallMilliseconds);
    char stamp[64];
    // std::tm counts years from 1900 and months from 0, so both are shifted back to calendar
    // numbers.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return FileNamePart(deviceType) + "_SLV" + FileNamePart(slaveText) + '_' + stamp + ".csv";
}

}  // namespace kvb
