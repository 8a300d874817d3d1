#pragma once
// One recording run of the window: the registers it reads, its clock, the readings kept for the
// trend and, when asked for, its CSV file, written a row per tick as the ticks come in.
#include <filesystem>
#include <optional>
#include <vector>

#include "record/csv_recording_file.h"
#include "record/tick_time.h"
#include "record/trend_store.h"
#include "regmap/node_path.h"
#include "ui/recording_tick_action.h"

namespace kvb {

class RecordingRun {
public:
    // Creates the CSV file with its header row when `csvPath` is given; throws CsvFileError.
    RecordingRun(std::vector<NodePath> registers, std::vector<RecordedRegister> columns,
                 const std::optional<std::filesystem::path>& csvPath);

    const std::vector<NodePath>& Registers() const { return registers_; }
    const RecordingClock& Clock() const { return clock_; }
    const TrendStore& Store() const { return store_; }

    // A tick's row joins the trend and the CSV file; throws CsvFileError when the file does not
    // take it. A tick that makes no row leaves both as they are.
    void Take(const TickReport& report);
    // Ends the CSV file, once; throws CsvFileError when the system reports an error only now.
    void Close();

private:
    std::vector<NodePath> registers_;
    RecordingClock clock_;
    TrendStore store_;
    std::optional<CsvRecordingFile> csv_;
};

}  // namespace kvb
