#pragma once
// The text of a recording's CSV file: comma-separated, decimal point, rows ended with CR LF, fields
// quoted only where they must be. Columns: local time (ISO 8601 with milliseconds), seconds since
// the start, then one per register, "Name (address)"; a failed read leaves its cell empty.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/reading.h"
#include "record/tick_time.h"
#include "record/trend_store.h"

namespace kvb {

// The field as it stands, or in double quotes with inner quotes doubled when it holds a comma, a
// quote, a line break or blanks at either end.
std::string CsvField(std::string_view text);

// The shortest text that reads back as the same number, with a decimal point.
std::string CsvNumber(double value);

std::string CsvHeaderRow(const std::vector<RecordedRegister>& registers);
std::string CsvRow(const TickTime& time, std::span<const Reading> readings);

// "<device type>_SLV<slave>_<yyyy-mm-dd_hh-mm-ss>.csv" at the recording's local start time; the
// device type without its ".dat", characters no file name may hold replaced by "_".
std::string DefaultCsvFileName(std::string_view deviceType, std::string_view slaveText,
                               std::int64_t startWallMilliseconds);

}  // namespace kvb
