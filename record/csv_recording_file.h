#pragma once
// A recording's CSV file on disk. Each row goes to the system in one write as soon as it is made,
// so when the program or the device dies mid-run the file holds every row read before; a row that
// does not reach the file is an error, never passed over.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "record/reading.h"
#include "record/tick_time.h"
#include "record/trend_store.h"

namespace kvb {

// The file could not be made or written; the message names the file and the system's reason.
class CsvFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CsvRecordingFile {
public:
    // Creates the file, or empties an existing one, and writes the header row.
    CsvRecordingFile(const std::filesystem::path& path, const std::vector<RecordedRegister>& registers);
    ~CsvRecordingFile();
    CsvRecordingFile(const CsvRecordingFile&) = delete;
    CsvRecordingFile& operator=(const CsvRecordingFile&) = delete;

    void WriteRow(const TickTime& time, std::span<const Reading> readings);
    // Rows made with CsvRow, in one write.
    void WriteRows(std::string_view rows);
    // Ends the file; an error the system reports only now is thrown. Later calls do nothing.
    void Close();

    const std::filesystem::path& Path() const { return path_; }

private:
    [[noreturn]] void Fail(const char* what, int error) const;

    std::filesystem::path path_;
    int fd_ = -1;
    // What the file holds of whole rows.
    std::uint64_t wholeBytes_ = 0;
};

// The whole of a recording, header included, into a new file at `path`.
void WriteCsvFile(const TrendStore& store, const std::filesystem::path& path);

}  // namespace kvb
