#pragma once
// The recording panel: the period, the register recorded or written with the record button, its
// value with "Zapisz", and whether a run counts calibration replies or also writes a CSV file.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kvb {

struct WindowSettings;

class RecordingPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit RecordingPanel(QWidget* parent);

    // The register's name as shown in "Rejestr:".
    QString RegisterName() const { return eNode->text(); }
    // Shows the name from its beginning.
    void ShowRegister(const QString& name);
    QString ValueText() const { return eVal->text(); }
    // A long value shows its beginning, as a name does.
    void ShowValue(const QString& text);
    // The value can be typed; "Zapisz" then writes it once there is one.
    void AllowWriting(bool writable);
    void EnableWriteButton(bool on) { Button1->setEnabled(on); }

    // The register shown can be recorded: the record button and the period take input.
    void AllowRecording(bool recordable);
    // A run holds the period; once it stops, the period takes input when the button does.
    void HoldPeriod(bool held);
    QString PeriodText() const { return ePeriod->text(); }
    bool RecordButtonDown() const { return spbRec->isChecked(); }
    // Puts the record button down or up without running what a click runs.
    void SetRecordButton(bool down) { spbRec->setChecked(down); }
    bool CalibrationChecked() const { return cbCal->isChecked(); }
    void SetCalibration(bool on) { cbCal->setChecked(on); }
    // The title tells a calibration view from recording.
    void ShowCalibrationTitle(bool on);
    bool WritesCsv() const { return cbCsv->isChecked(); }
    // Writes go one register at a time.
    bool SingleRegisterWrites() const { return cbxSingleReg->isChecked(); }

    // The last run's period and CSV choice.
    void RestoreChoices(const WindowSettings& settings);
    void SaveChoices(WindowSettings& settings) const;

signals:
    // The user's click on the record button; putting it down in code does not emit it.
    void recordClicked();
    // The period was left after typing.
    void periodEdited();
    void valueTextChanged();
    void writeClicked();

private:
    void LayOutControls();

    QLineEdit* ePeriod = nullptr;  // in ms
    QLineEdit* eNode = nullptr;    // read-only: the tree picks the register
    QToolButton* spbRec = nullptr;  // down while a run goes on
    QLineEdit* eVal = nullptr;
    QPushButton* Button1 = nullptr;  // "Zapisz"
    QCheckBox* cbCal = nullptr;  // hidden: the run is a calibration of "R2"
    QCheckBox* cbCsv = nullptr;  // a recording also writes a CSV file
    QCheckBox* cbxSingleReg = nullptr;  // hidden: writes go one register at a time
};

}  // namespace kvb
