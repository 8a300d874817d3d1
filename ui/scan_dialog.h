#pragma once
// The scan dialog "Szukaj urządzenia": which port, rates, parities, addresses and probe to try,
// Start and Stop, the progress with the time gone and left, the answers as they come, and their
// CSV file. The scan runs on its own thread (ScanRunner); a double-click on a device hands its
// settings to the window. Closing the dialog stops a scan.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "scan/bus_scan.h"
#include "scan/scan_plan.h"
#include "ui/scan_results_model.h"
#include "ui/scan_runner.h"

namespace kvb {

// What the window gives the dialog when it opens it.
struct ScanStart {
    QString port;                 // "Port szer:" as shown
    ScanProbe probe;              // of the chosen map, or the default one
    QString probeOrigin;          // the map's file name; empty without a map
    std::uint16_t replyTimeoutMs = 0;
};

// A device the user took: where and how it answered.
struct ScanChoice {
    ScanHit hit;
    QString port;
    std::uint16_t replyTimeoutMs = 0;
};

class ScanDialog : public QDialog {
    Q_OBJECT
public:
    using CsvFileChooser = std::function<QString(QWidget* parent)>;

    explicit ScanDialog(QWidget* parent);
    ~ScanDialog() override;

    // The window's port, probe and reply time-out become the dialog's; the other choices and the
    // last results stay as they were. Not while a scan runs.
    void Prepare(const ScanStart& start);
    // Tests answer the save dialog.
    void SetCsvFileChooser(CsvFileChooser chooser) { csvFileChooser_ = std::move(chooser); }
    ScanResultsModel* Results() const { return results_; }
    // From Start until the scan's end has been shown.
    bool Scanning() const { return scanning_; }

    void btStartClick();
    // The window has let go of the port after scanStarting: the scan asked for begins.
    void PortFree();
    void btStopClick();
    void btSaveCsvClick();
    void ResultDblClick(const QModelIndex& index);

    // Controls, named as their object names.
    QComboBox* cbxScanPort = nullptr;
    std::array<QCheckBox*, std::size(kScanRates)> cbRates{};  // as kScanRates
    std::array<QCheckBox*, 3> cbParities{};                    // none, even, odd
    QSpinBox* seFirstAddress = nullptr;
    QSpinBox* seLastAddress = nullptr;
    QSpinBox* seProbeAddress = nullptr;
    QSpinBox* seProbeCount = nullptr;
    QLabel* lbProbe = nullptr;
    QSpinBox* seScanTimeout = nullptr;
    QCheckBox* cbFirstOnly = nullptr;
    QPushButton* btStart = nullptr;
    QPushButton* btStop = nullptr;
    QProgressBar* pbScan = nullptr;
    QLabel* lbProgress = nullptr;
    QTreeView* tvResults = nullptr;
    QLabel* lbScanStatus = nullptr;
    QPushButton* btSaveCsv = nullptr;
    QPushButton* btClose = nullptr;

signals:
    // The scan wants the port: the window lets go of it, then calls PortFree.
    void scanStarting();
    void deviceChosen(const kvb::ScanChoice& choice);

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildChoices();
    QWidget* BuildLineChoices();
    QWidget* BuildProbeChoices();
    void ConnectRunner();
    // The request the controls describe, or nothing with the reason in `error`.
    std::optional<ScanRequest> Request(QString& error) const;
    ScanProbe ChosenProbe() const;
    void ShowProbeOrigin();
    void PortTextChanged();
    void SetScanning(bool scanning);
    // A Start still waiting for the port is dropped; false when none waits.
    bool CancelWaitingScan();
    void Finished(const ScanSummary& summary);

    ScanResultsModel* results_ = nullptr;
    QWidget* choices_ = nullptr;
    QWidget* lineChoices_ = nullptr;
    ScanProbe mapProbe_;
    QString probeOrigin_;
    QString scannedPort_;
    std::uint16_t scannedTimeoutMs_ = 0;
    // A device taken while the scan was still on: handed over once the port is free.
    std::optional<ScanChoice> pendingChoice_;
    // Asked for by Start, until the window has let go of the port.
    std::optional<ScanRequest> waitingRequest_;
    CsvFileChooser csvFileChooser_;
    bool scanning_ = false;
    // Last: its thread is joined before anything it reports to goes.
    ScanRunner runner_;
};

}  // namespace kvb
