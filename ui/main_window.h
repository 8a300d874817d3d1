#pragma once
// The main window: register tree, log pane, calibration chart, and the right-hand column with the
// connection, the transducer and recording. Its handlers keep the names of the form's events;
// they live in one file per concern (main_window.cpp, connection_panel.cpp, register_tree_handlers.cpp,
// log_pane.cpp, device_catalogue_handlers.cpp, exchange_host_calls.cpp, recording.cpp, calibration.cpp).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modbus/exchange.h"
#include "modbus/exchange_host.h"
#include "modbus/log_format.h"
#include "regmap/register_model.h"
#include "ui/calibration_chart.h"
#include "ui/help_window.h"
#include "ui/message_presenter.h"
#include "ui/program_files.h"
#include "ui/register_tree_model.h"
#include "ui/register_tree_view.h"
#include "ui/shape_indicator.h"

namespace kvb {

// Replaces the entries of an editable list; the text shown stays as it was, listed or not.
void ReplaceEntriesKeepingText(QComboBox* list, const std::vector<std::string>& entries);

// The save dialog of the log pane: returns the chosen file, or an empty text when cancelled.
using SaveFileChooser = std::function<QString(QWidget* parent, const QString& startDirectory)>;

// The recording period of a period text: its integer value, or 1000 ms when the text is no integer
// or asks for less than 1 ms.
int RecordingPeriodOf(const QString& text);

class TForm1 : public QWidget, public ExchangeHost {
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
    void SetSaveFileChooser(SaveFileChooser chooser) { saveFileChooser_ = std::move(chooser); }
    // Shown by F1.
    void SetHelpWindow(TForm2* help) { helpWindow_ = help; }

    const ProgramFiles& Files() const { return files_; }
    RegisterMap& Map() { return map_; }
    ModbusMaster& Master() { return master_; }
    WorkState& State() { return master_.State(); }
    RegisterTreeModel* TreeModel() const { return treeModel_; }

    // --- Main window, settings and lifecycle
    void FormCreate();
    void FormClose();
    void SetCalibrationView(bool on);
    void ResetLogPane();

    // --- Connection panel
    void ComCBoxEnter();
    void ComCBoxSelect();
    void Connect();
    void Disconnect();
    // The link the window opened, or null while disconnected.
    Link* CurrentLink() const { return link_.get(); }
    bool Connected() const { return link_ != nullptr && link_->Opened(); }

    // --- Device catalogue
    void cbxDeviceEnter();
    void cbxDeviceSelect();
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

    // --- Recording
    void spbRecClick();
    void mnRejestracjaClick();
    void StartRecording(const QString& name);
    void RecordingTick();
    void ePeriodExit();

    // --- Calibration histogram
    void mnKalibracjaClick();
    // Returns false when the value is no integer: it then has no bar and the chart is not rescaled.
    bool CountCalibrationValue(const std::u16string& value);
    void ScaleCalibrationChart();

    // --- Log pane
    void Wyczy1Click();
    void Kopiuj1Click();
    void Zapiszdopliku1Click();
    // The pane's lines, each ended by CR LF, in UTF-8. Returns the system's error text on failure.
    std::optional<QString> SaveLogText(const QString& path) const;
    bool LogPaneEmpty() const;
    // Removes the text only; margins and tab stops stay.
    void EmptyLogPane();

    // --- ExchangeHost: what the exchange needs of the window
    void ShowMessage(const std::u16string& text) override;
    void AppendLogLine(const std::u16string& line) override;
    std::u16string SlaveText() const override;
    void SetValueText(const std::u16string& text) override;
    bool LogChecked() const override;
    bool DebugChecked() const override;
    bool RecordButtonDown() const override;
    bool CalibrationChecked() const override;
    bool SingleRegChecked() const override;
    void RestartHighlightTimer() override;
    void StopRecording() override;
    void AddCalibrationValue(const std::u16string& value) override;
    void RegisterChanged(const RegisterNode& node) override;
    void BeginTreeUpdate() override;
    void EndTreeUpdate() override;

    // The standard error box of the application.
    void ShowError(const QString& message);

    // The tree's focused node, and giving a node the focus.
    RegisterNode* FocusedNode() const;
    void FocusNode(const RegisterNode* node);

    // Controls, named as on the form.
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QGroupBox* Serial = nullptr;
    QComboBox* ComCBox = nullptr;
    ShapeIndicator* shConnect = nullptr;
    QComboBox* cbxBaud = nullptr;
    QComboBox* cbxParity = nullptr;
    QLineEdit* eTimeout = nullptr;  // the reply time-out in ms, taken at the next connect
    QGroupBox* GroupBox2 = nullptr;
    QComboBox* cbxDevice = nullptr;
    QLineEdit* eSlave = nullptr;
    QPushButton* btReset = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* ePeriod = nullptr;
    QLineEdit* eNode = nullptr;
    QToolButton* spbRec = nullptr;
    QLineEdit* eVal = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* cbCal = nullptr;
    QCheckBox* cbxSingleReg = nullptr;
    RegisterTreeView* VT = nullptr;
    QMenu* VTMenu = nullptr;
    QAction* mnRejestracja = nullptr;
    QAction* mnKalibracja = nullptr;
    QWidget* Chart1 = nullptr;  // the calibration chart's container
    CalibrationChart* CalibrationPlot = nullptr;  // the chart inside Chart1, with Series1, Label10, Label11
    QPlainTextEdit* Memo1 = nullptr;
    QMenu* MemoMenu = nullptr;
    QAction* Wyczy1 = nullptr;
    QAction* Kopiuj1 = nullptr;
    QAction* Zapiszdopliku1 = nullptr;
    QAction* logMemo = nullptr;
    QAction* logClearOnStart = nullptr;
    QAction* logDebug = nullptr;
    QTimer* HighlightTimer = nullptr;  // timer 1
    QTimer* RecordingTimer = nullptr;  // timer 2
    QTimer* LinkWatchTimer = nullptr;  // looks for a vanished device between exchanges

    LogFormatSettings logFormat;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildConnectionPanel(QWidget* column);
    void BuildTransducerPanel(QWidget* column);
    void BuildRecordingPanel(QWidget* column);
    void BuildTree();
    void BuildLogPane();
    void ConnectSignals();

    // Shows the map's visible and expanded flags in the view after the map was replaced.
    void ApplyNodeFlags();
    // The engine's actions: conversion errors end them in the standard error box; false then.
    bool RunAction(const std::function<void()>& action);
    // Writes CurNode; a value the write refuses gives way to `previous` in the tree.
    void WriteCurrentNodeOrRestore(RegisterNode& node, const std::u16string& previous);
    // The end of an in-place edit, once the editor has closed.
    void FinishEdit(RegisterNode* node, const std::u16string& previous);
    // The row under a right-click becomes current as under a left click; then the menu opens.
    void ShowTreeMenu(const QPoint& at);
    // A first run has no stored geometry: the window fits every control, centred on the screen.
    void FitFirstRun();
    // The serial layer saw the device vanish during the last exchange: close and show red.
    void CheckLinkLost();
    // The connection square's colour, with the reason for a red one as its tooltip.
    void ShowIndicator(const QColor& colour, const QString& reason);
    void WatchLink();
    // Lets go of the link: the engine has none until the next Connect.
    void CloseLink();
    // Recording and the calibration chart: their controls' signals and the chart inside Chart1,
    // set up once the layout stands and before FormCreate.
    void SetUpRecordingAndCalibration();
    void SetUpCalibrationChart();
    // Part of "Wyczyść": the calibration chart loses its bars.
    void ClearCalibrationBars();
    // How "Rejestracja" and "Kalibracja" begin: the register last clicked fills the register field
    // and writing is off. False when no register is current.
    bool TakeCurrentRegisterForRun();
    // The conversion errors of calibration replies, shown once the exchange that met them is over.
    void ShowCalibrationErrors();

    ProgramFiles files_;
    RegisterMap map_;
    std::unique_ptr<Link> link_;
    ModbusMaster master_;
    RegisterTreeModel* treeModel_ = nullptr;
    MessagePresenter defaultPresenter_;
    MessagePresenter* presenter_ = &defaultPresenter_;
    SaveFileChooser saveFileChooser_;
    TForm2* helpWindow_ = nullptr;
    QString saveDialogDirectory_;
    int treeUpdateDepth_ = 0;
    // The text control cannot tell an empty pane from one holding a single empty line.
    bool paneHoldsOneEmptyLine_ = false;
    // Counts map replacements, so a deferred step never reaches a node of an earlier map.
    unsigned mapGeneration_ = 0;
    bool closed_ = false;
    // Calibration replies whose value is no integer, each waiting for its error box.
    std::deque<QString> calibrationErrors_;
};

}  // namespace kvb
