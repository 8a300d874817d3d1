#pragma once
// Recording and the calibration histogram: a register, or a group's readable registers, read at a
// fixed period, one log line per tick, started and stopped with the record button or from the
// tree's "Rejestracja"; each tick also goes to the trend window and, when "CSV" is checked, to a
// CSV file. In calibration the replies of "R2" are also counted and shown as bars in Chart1.
#include <QAction>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modbus/exchange.h"
#include "modbus/log_format.h"
#include "regmap/register_model.h"
#include "ui/calibration_chart.h"
#include "ui/calibration_counts.h"
#include "ui/engine_action.h"
#include "ui/log_pane.h"
#include "ui/recording_panel.h"
#include "ui/recording_run.h"
#include "ui/register_tree_model.h"
#include "ui/register_tree_view.h"
#include "ui/trend_window.h"
#include "ui/window_state.h"

namespace kvb {

// The recording period of a period text: its integer value, or 1000 ms when the text is no integer
// or asks for less than 1 ms.
int RecordingPeriodOf(const QString& text);

// What a run asks of the window around it.
class RecordingWindow {
public:
    virtual RegisterNode* FocusedNode() const = 0;
    virtual void ShowMessage(const std::u16string& text) = 0;
    virtual void ShowError(const QString& message) = 0;
    // Runs an engine action with the controls' options and tells what its outcome calls for;
    // `done` runs once it has ended, given the message of a number that does not convert or a
    // request the frame cannot carry (not shown; nothing was sent then).
    virtual void Exchange(const EngineAction& action, std::function<void(std::optional<QString>)> done) = 0;
    virtual void SetValueText(const std::u16string& text) = 0;
    // The header lines of a recording of `recorded`, with the device type and slave address.
    virtual std::array<std::u16string, 2> RecordingHeader(std::span<const RegisterDescriptor* const> recorded) const = 0;
    // The name proposed for the CSV file of a run begun at that time: device type, slave, start.
    virtual std::string CsvFileName(std::int64_t startWallMilliseconds) const = 0;
    // A link is open to read through.
    virtual bool Connected() const = 0;

protected:
    ~RecordingWindow() = default;
};

// The window's parts a run drives; all of them are built by the window.
struct RecordingControls {
    RecordingPanel* panel;
    RegisterTreeView* VT;
    QAction* mnRejestracja;
    QAction* mnKalibracja;
    QWidget* Chart1;  // the chart's container, empty until the recorder fills it
    QTimer* RecordingTimer;  // timer 2: the period of a run
    QWidget* trendArea;   // where the trend window first comes up: over the tree and the log
};

struct RecordingParts {
    RegisterMap& map;
    RegisterTreeModel& tree;
    WindowState& marks;
    LogPane& log;
    RecordingWindow& window;
};

class Recorder : public QObject {
    Q_OBJECT
public:
    // Connects the controls' signals and puts the chart inside Chart1.
    Recorder(const RecordingParts& parts, const RecordingControls& controls);

    void spbRecClick();
    void mnRejestracjaClick();
    void StartRecording(const QString& name);
    void RecordingTick();
    void StopRecording();
    void ePeriodExit();
    // A read of the run has ended, or at close was dropped unbegun: the closing line held back
    // for it follows, and a stopped run's CSV file ends.
    void ReadEnded();
    // Tests answer the question where the CSV file goes instead of a user; the chooser is given
    // the proposed path and gives the chosen one, or nothing to start no run.
    void SetCsvFileChooser(SaveFileChooser chooser) { csvFileChooser_ = std::move(chooser); }
    // Where the first CSV file is proposed; later ones go where the last one went.
    void SetCsvDirectory(const QString& directory) { csvDirectory_ = directory; }
    // The trend window, once a run has shown it.
    TrendWindow* Trend() const { return trend_; }
    bool RecordButtonDown() const { return c_.panel->RecordButtonDown(); }

    void mnKalibracjaClick();
    bool CalibrationChecked() const { return c_.panel->CalibrationChecked(); }
    // A calibration reply: counted, its bar, and the chart shown and scaled.
    void AddCalibrationValue(const std::u16string& value);
    const std::vector<CalibrationEntry>& CalibrationCounts() const { return calibrationCounts_; }
    void ClearCalibrationCounts() { calibrationCounts_.clear(); }
    // Returns false when the value is no integer: it then has no bar and the chart is not rescaled.
    bool CountCalibrationValue(const std::u16string& value);
    void ScaleCalibrationChart();
    // Part of "Wyczyść": the calibration chart loses its bars.
    void ClearCalibrationBars();

    CalibrationChart* CalibrationPlot = nullptr;  // the chart inside Chart1, with Series1, Label10, Label11

private:
    void SetUpCalibrationChart();
    // How "Rejestracja" and "Kalibracja" begin: the register last clicked fills the register field
    // and writing is off. False when no register is current.
    bool TakeCurrentRegisterForRun();
    void WriteHeader(std::span<RegisterNode* const> registers);
    // One tick of the run; `done` gets a refusal's message, not shown.
    void ReadRecorded(std::function<void(std::optional<QString>)> done);
    // After the first read of a run: the timer starts, or the run ends on a refusal.
    void FirstReadDone(const std::optional<QString>& failure);
    // The conversion errors of calibration replies, shown once the exchange that met them is over.
    void ShowCalibrationErrors();

    // The run's output (recording_output.cpp). Makes the run of `registers`, asking for its CSV
    // file when "CSV" is checked, and shows its trend; false when no run starts (none to read, no
    // file chosen, or none made), the reason shown.
    bool BeginRun(const RegisterNode& recorded, const std::vector<RegisterNode*>& registers);
    std::optional<std::filesystem::path> ChooseCsvFile();
    // `savePath`: where the trend's saves are proposed, without an extension.
    void ShowTrend(const std::shared_ptr<RecordingRun>& run, const QString& title, const QString& savePath);
    // A tick's row into its run; the message of a CSV file that did not take it, the recording
    // then stopped.
    std::optional<QString> TakeTick(RecordingRun& run, const TickReport& report);
    void CloseRun(RecordingRun& run);

    RecordingParts p_;
    RecordingControls c_;
    // One entry per distinct reply value of the calibration run.
    std::vector<CalibrationEntry> calibrationCounts_;
    // Calibration replies whose value is no integer, each waiting for its error box.
    std::deque<QString> calibrationErrors_;
    // A read of the run is on its way: ticks meanwhile are missed, not made up.
    bool readPending_ = false;
    // The run stopped while its read was on the line: its closing empty line waits for that read.
    bool closingLinePending_ = false;
    // The last run, kept after its stop for its trend; a tick still on the line keeps its own.
    std::shared_ptr<RecordingRun> run_;
    TrendWindow* trend_ = nullptr;  // a window of the main window's, made by the first run
    SaveFileChooser csvFileChooser_;
    QString csvDirectory_;
};

}  // namespace kvb
