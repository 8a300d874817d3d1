#pragma once
// The main window: register tree, log pane, calibration chart, and the right-hand column with the
// connection, the transducer and recording. It composes the connection, transducer and recording
// panels, the log pane and the recorder; its own handlers (tree, device list, writing) live in
// main_window.cpp, register_tree_handlers.cpp, device_catalogue_handlers.cpp and
// exchange_host_calls.cpp. Every handler keeps the name of the form's event.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QStatusBar>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modbus/exchange.h"
#include "modbus/log_format.h"
#include "regmap/register_model.h"
#include "ui/calibration_chart.h"
#include "ui/connection_panel.h"
#include "ui/engine_action.h"
#include "ui/form_widgets.h"
#include "ui/help_window.h"
#include "ui/line_worker.h"
#include "ui/log_pane.h"
#include "ui/message_presenter.h"
#include "ui/program_files.h"
#include "ui/recorder.h"
#include "ui/recording_panel.h"
#include "ui/register_tree_model.h"
#include "ui/register_tree_view.h"
#include "ui/scan_dialog.h"
#include "ui/shape_indicator.h"
#include "ui/transducer_panel.h"

namespace kvb {

// The panels own their controls, named as on the form; the window's own controls are declared below.
class TForm1 : public QWidget, public RecordingWindow {
    Q_OBJECT
public:
    // `files`: where the device maps lie and where settings and log go (tests pass a temporary one).
    explicit TForm1(const ProgramFiles& files, QWidget* parent = nullptr);
    ~TForm1() override;

    // The running executable's directory and name, with the user's configuration directory as the
    // place for settings and log when that directory cannot be written.
    static ProgramFiles FilesOfRunningProgram();

    // Tests record the modal boxes and answer the save dialog instead of a user.
    void SetMessagePresenter(MessagePresenter* presenter);
    void SetSaveFileChooser(SaveFileChooser chooser) { logPane_->SetSaveFileChooser(std::move(chooser)); }
    // Where a recording's CSV file goes, asked at its start when "CSV" is checked.
    void SetCsvFileChooser(SaveFileChooser chooser) { recorder_->SetCsvFileChooser(std::move(chooser)); }
    // Shown by F1.
    void SetHelpWindow(TForm2* help) { helpWindow_ = help; }

    const ProgramFiles& Files() const { return files_; }
    RegisterMap& Map() { return map_; }
    // The engine's thread runs an action or a connect, or has one queued.
    bool Busy() const { return worker_->Busy(); }
    RegisterTreeModel* TreeModel() const { return treeModel_; }
    LogPane& Log() { return *logPane_; }
    ConnectionPanel& Connection() { return *connection_; }
    Recorder& Recording() { return *recorder_; }
    // What the window knows of the work. Only the window's thread touches it, from its handlers and
    // the worker's reports; the engine keeps its own state on the worker's thread.
    WindowState& WinState() { return marks_; }

    // --- Main window, settings and lifecycle
    void FormCreate();
    void FormClose();
    void SetCalibrationView(bool on);

    // --- Device catalogue
    void cbxDeviceEnter();
    void cbxDeviceSelect();
    // The device type of the last run, with its map, when its file is still there.
    void RestoreDeviceType(const QString& name);
    void eSlaveChange();

    // --- Register tree
    void VTClick();
    void VTColumnDblClick(const QModelIndex& index);
    void VTNewText(RegisterNode& node, const QString& text);
    // `previous`: the value before the edit, given back when the write refuses the new one.
    void VTEdited(RegisterNode* node, const std::u16string& previous);
    // False when the check mark must stay as it was.
    bool VTChecking(RegisterNode& node, CheckState newState);
    void VTExpanding(RegisterNode& node);
    void eValChange();
    void Button1Click();
    void HighlightTick();
    void btResetClick();

    // --- Bus scan
    // "Szukaj": the scan dialog, with the port, the map's probe and the reply time-out shown now.
    void btScanClick();
    // The device taken in the scan dialog: its port, rate, parity and address, then Connect.
    void UseFoundDevice(const ScanChoice& choice);
    // The scan dialog once "Szukaj" has made it.
    ScanDialog* ScanForm() const { return scanDialog_; }
    // Ends a scan under way, waiting for its thread, and lets the dialog go.
    void CloseScanForm();

    // --- What the engine reports, applied on the window's thread
    void AppendLogLine(const std::u16string& line);
    void SetValueText(const std::u16string& text) override;
    void RestartHighlightTimer();
    void AddCalibrationValue(const std::u16string& value);
    void ApplyRegisterUpdate(const RegisterUpdate& update);
    void ShowReadProgress(const ReadProgress& progress);

    // The options an engine action takes from the controls now.
    ExchangeOptions CurrentExchangeOptions() const;

    // --- RecordingWindow: what a recording needs of the window
    // A plain modal message.
    void ShowMessage(const std::u16string& text) override;
    void Exchange(const EngineAction& action, std::function<void(std::optional<QString>)> done) override;
    // The standard error box of the application.
    void ShowError(const QString& message) override;
    // The tree's focused node.
    RegisterNode* FocusedNode() const override;
    std::array<std::u16string, 2> RecordingHeader(std::span<const RegisterDescriptor* const> recorded) const override;
    std::string CsvFileName(std::int64_t startWallMilliseconds) const override;
    bool Connected() const override { return connection_->Connected(); }
    // For tests, while the worker is idle: the link it holds open, or null.
    Link* CurrentLink() const { return worker_->CurrentLink(); }

    // Giving a node the focus.
    void FocusNode(const RegisterNode* node);
    // The node becomes the current register (none: no register is current).
    void MakeCurrent(const RegisterNode* node);

    LogFormatSettings logFormat;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's own controls, named as on the form.
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    RegisterTreeView* VT = nullptr;
    QMenu* VTMenu = nullptr;
    QAction* mnRejestracja = nullptr;
    QAction* mnKalibracja = nullptr;
    QWidget* Chart1 = nullptr;  // the calibration chart's container
    CalibrationChart* CalibrationPlot = nullptr;  // the chart inside Chart1, with Series1, Label10, Label11
    QTimer* HighlightTimer = nullptr;  // timer 1
    QTimer* RecordingTimer = nullptr;  // timer 2
    QStatusBar* StatusBar = nullptr;  // what is being read, then how it ended
    QPushButton* btStop = nullptr;  // ends a group walk before its next request, as Esc does

    void BuildLayout();
    void BuildTree();
    void ConnectSignals();

    // Shows the map's visible and expanded flags in the view after the map was replaced.
    void ApplyNodeFlags();
    // A step that a number which does not convert, or a request the frame cannot carry, ends:
    // its message goes to the standard error box; false then.
    bool RunAction(const std::function<void()>& action);
    // An engine action run by Exchange, its refusal shown as RunAction shows it; `refused` runs
    // after the box.
    void RunExchange(const EngineAction& action, std::function<void()> refused = {});
    // Hands an action to the worker with the window's current register; `done` runs when it ended.
    void RunOnWorker(const EngineAction& action, std::function<void(const ActionResult&)> done);
    // The engine's current register after an action becomes the window's.
    void TakeEngineCurrent(const ActionResult& result);
    // The status bar's words for how an action ended.
    void ShowActionEnd(const ActionResult& result);
    // Tree input that comes while the worker is busy waits and runs, in order, once it is idle,
    // as it would have had the window waited for the line.
    bool DeferWhileBusy(std::function<void()> input);
    void RunDeferredInput();
    void ConnectWorker();
    // The map the engine works on becomes a copy of the window's.
    void HandMapToWorker();
    // Writes CurNode; a value the write refuses gives way to `previous` in the tree.
    void WriteCurrentNodeOrRestore(RegisterNode& node, const std::u16string& previous);
    // The end of an in-place edit, once the editor has closed.
    void FinishEdit(RegisterNode* node, const std::u16string& previous);
    // The row under a right-click becomes current as under a left click; then the menu opens.
    void ShowTreeMenu(const QPoint& at);
    // At close: ends the line's work, taking in what it still reports for a short while.
    void FinishLineWork();
    // A first run has no stored geometry: the window fits every control, centred on the screen.
    void FitFirstRun();
    // Recording and the calibration chart, set up once the layout stands and before FormCreate.
    void SetUpRecorder();

    ProgramFiles files_;
    RegisterMap map_;
    WindowState marks_;
    // Before the parts: the connection panel speaks to it.
    std::unique_ptr<LineWorker> worker_;
    std::vector<std::function<void()>> deferredInput_;
    RegisterTreeModel* treeModel_ = nullptr;
    MessagePresenter defaultPresenter_;
    MessagePresenter* presenter_ = &defaultPresenter_;
    TForm2* helpWindow_ = nullptr;
    // Counts map replacements, so a deferred step never reaches a node of an earlier map.
    unsigned mapGeneration_ = 0;
    bool closed_ = false;
    ScanDialog* scanDialog_ = nullptr;  // a child, made at the first "Szukaj"
    LogPane* logPane_ = nullptr;
    ConnectionPanel* connection_ = nullptr;
    TransducerPanel* transducer_ = nullptr;
    RecordingPanel* recording_ = nullptr;
    // Goes before the widgets it drives, so no widget's last signal reaches it.
    std::unique_ptr<Recorder> recorder_;
};

}  // namespace kvb
