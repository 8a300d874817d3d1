/*
 * Writes a recording's CSV file through a raw descriptor. The constructor creates or empties the
 * file and writes the header, WriteRow and WriteRows add rows, and Close ends the file so that an
 * error the system reports only then is still thrown. Every byte goes through WriteRows, which
 * counts the bytes of whole calls written so far, so a failed write can cut the file back to them.
 * WriteCsvFile saves a whole TrendStore by gathering its rows into batches and sending them the
 * same way.
 */
#include "record/csv_recording_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "record/csv_row.h"

namespace kvb {

namespace {

// When a whole store is saved, rows are gathered to at least 65536 bytes before each write, rather
// than written one by one.
constexpr std::size_t kSaveBufferBytes = 1 << 16;

}  // namespace

CsvRecordingFile::CsvRecordingFile(const std::filesystem::path& path, const std::vector<RecordedRegister>& registers)
    : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail("nie można utworzyć pliku", errno);
    try {
        WriteRows(CsvHeaderRow(registers));
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

CsvRecordingFile::~CsvRecordingFile() {
    if (fd_ >= 0) ::close(fd_);
}

void CsvRecordingFile::WriteRow(const TickTime& time, std::span<const Reading> readings) {
    WriteRows(CsvRow(time, readings));
}

void CsvRecordingFile::WriteRows(std::string_view rows) {
    if (fd_ < 0) Fail("plik jest już zamknięty:", EBADF);
    const std::size_t size = rows.size();
    while (!rows.empty()) {
        const ssize_t written = ::write(fd_, rows.data(), rows.size());
        // A write interrupted by a signal before any byte went is simply tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            const int error = errno;
            // Rows cut short (a full disk, a size limit) are taken back, so the file ends with its
            // last whole row; when that fails too, the write's reason is the one told.
            [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(wholeBytes_));
            Fail("nie można zapisać pliku", error);
        }
        // write(2) may take only part of the bytes; the loop sends the rest on its next turn.
        rows.remove_prefix(static_cast<std::size_t>(written));
    }
    // Counted only once every byte has gone, so the header is included and a failed call leaves
    // the count at the end of the last whole call.
    wholeBytes_ += size;
}

void CsvRecordingFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Marked closed before close is called, so a failing close is never tried again by a later
    // Close or by the destructor.
    fd_ = -1;
    if (::close(fd) != 0) Fail("nie można zapisać pliku", errno);
}

void CsvRecordingFile::Fail(const char* what, int error) const {
    throw CsvFileError(std::string(what) + ' ' + path_.string() + ": " + std::strerror(error));
}

void WriteCsvFile(const TrendStore& store, const std::filesystem::path& path) {
    CsvRecordingFile file(path, store.Registers());
    std::vector<Reading> readings(store.RegisterCount());
    std::string rows;
    for (std::size_t tick = 0; tick < store.TickCount(); ++tick) {
        for (std::size_t reg = 0; reg < readings.size(); ++reg) readings[reg] = store.ReadingAt(tick, reg);
        rows += CsvRow(store.TimeAt(tick), readings);
        if (rows.size() >= kSaveBufferBytes) {
            file.WriteRows(rows);
            rows.clear();
        }
    }
    // The last, shorter batch; when it is empty the loop in WriteRows does not run.
    file.WriteRows(rows);
    // Closed here rather than by the destructor, so an error reported only at close reaches the
    // caller as a CsvFileError.
    file.Close();
}

}  // namespace kvb
