// What a recording leaves besides the log: the run with its trend window and its CSV file.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <chrono>

#include "record/tick_readings.h"
#include "ui/recorder.h"

namespace kvb {

namespace {

// Wall-clock milliseconds since the system clock's epoch. The proposed file name needs a time
// before any run exists, so there is no run clock to read yet.
std::int64_t WallMillisecondsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Steps run in order: check the registers, choose the CSV file, then build the run. Any failure
// returns false before run_ is assigned, so the previous run_ stays as it was.
bool Recorder::BeginRun(const RegisterNode& recorded, const std::vector<RegisterNode*>& registers) {
    const QString name = QString::fromStdU16String(recorded.descriptor.Name);
    if (registers.empty()) {
        p_.window.ShowError(QStringLiteral("Grupa „%1” nie ma rejestrów do odczytu").arg(name));
        return false;
    }
    std::optional<std::filesystem::path> csvPath;
    if (c_.panel->WritesCsv()) {
        csvPath = ChooseCsvFile();
        // Cancelling the file dialog starts no run, even though the group has registers.
        if (!csvPath) return false;  // no file chosen: no run
    }
    std::vector<NodePath> paths;
    for (const RegisterNode* node : registers) paths.push_back(PathOf(*node));
    std::shared_ptr<RecordingRun> run;
    try {
        // Building the run creates the CSV file and its header, so CsvFileError can come from
        // here. The error is shown and no run begins.
        run = std::make_shared<RecordingRun>(std::move(paths), RecordedColumns(registers), csvPath);
    } catch (const CsvFileError& error) {
        p_.window.ShowError(QString::fromUtf8(error.what()));
        return false;
    }
    // The trend's save path takes the name built from the run's start time, without its extension,
    // placed in the last chosen CSV directory. For example, "x.2.csv" gives "x.2".
    const QString baseName = QFileInfo(QString::fromStdString(
        p_.window.CsvFileName(run->Clock().StartWallMilliseconds()))).completeBaseName();
    // A calibration run shows its histogram instead; the trend window keeps the run it shows.
    if (!CalibrationChecked()) ShowTrend(run, name, QDir(csvDirectory_).filePath(baseName));
    run_ = std::move(run);
    return true;
}

std::optional<std::filesystem::path> Recorder::ChooseCsvFile() {
    const QString proposed =
        QDir(csvDirectory_).filePath(QString::fromStdString(p_.window.CsvFileName(WallMillisecondsNow())));
    QWidget* window = c_.panel->window();
    // A chooser set in csvFileChooser_ replaces the save dialog. Either one returns an empty
    // string when nothing is chosen.
    const QString chosen = csvFileChooser_ ? csvFileChooser_(window, proposed)
                                           : QFileDialog::getSaveFileName(window, QStringLiteral("Rejestracja do pliku CSV"),
                                                                          proposed, QStringLiteral("Plik CSV (*.csv)"));
    if (chosen.isEmpty()) return std::nullopt;
    // The chosen directory becomes the one proposed next time.
    csvDirectory_ = QFileInfo(chosen).absolutePath();
    return std::filesystem::path(chosen.toStdString());
}

void Recorder::ShowTrend(const std::shared_ptr<RecordingRun>& run, const QString& title, const QString& savePath) {
    // The trend window is made once, on first use, and reused for later runs.
    if (trend_ == nullptr) trend_ = new TrendWindow(c_.panel->window());
    // The area is given in global coordinates, taken from where trendArea sits on screen.
    const QRect area(c_.trendArea->mapToGlobal(QPoint(0, 0)), c_.trendArea->size());
    // This aliasing pointer shares ownership of the whole run while pointing at its store. The
    // store therefore lives as long as the trend window keeps it.
    trend_->ShowRun(std::shared_ptr<const TrendStore>(run, &run->Store()), title, savePath, area);
}

std::optional<QString> Recorder::TakeTick(RecordingRun& run, const TickReport& report) {
    try {
        run.Take(report);
    } catch (const CsvFileError& error) {
        // Rows that cannot be kept end the run as the stop would; what was written stays.
        if (&run == run_.get() && p_.marks.Recording) StopRecording();
        return QString::fromUtf8(error.what());
    }
    // The trend hears of new rows only after Take succeeded.
    if (trend_ != nullptr) trend_->TicksAppended(run.Store());
    return std::nullopt;
}

void Recorder::CloseRun(RecordingRun& run) {
    try {
        // Close errors are shown here and not passed on.
        run.Close();
    } catch (const CsvFileError& error) {
        p_.window.ShowError(QString::fromUtf8(error.what()));
    }
}

}  // namespace kvb
