/*
 * Each tick that makes a row goes first into the trend store, then into the CSV file when one was
 * opened at construction.
 */
#include "ui/recording_run.h"

namespace kvb {

RecordingRun::RecordingRun(std::vector<NodePath> registers, std::vector<RecordedRegister> columns,
                           const std::optional<std::filesystem::path>& csvPath)
    : registers_(std::move(registers)), store_(columns) {
    if (csvPath) csv_.emplace(*csvPath, columns);
}

void RecordingRun::Take(const TickReport& report) {
    if (!report.row) return;
    store_.Append(report.time, *report.row);
    if (csv_) csv_->WriteRow(report.time, *report.row);
}

void RecordingRun::Close() {
    if (csv_) csv_->Close();
}

}  // namespace kvb
