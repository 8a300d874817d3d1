// Recording: one register read at a fixed period, one log line per reply, started and stopped with
// the record button or from the tree's "Rejestracja".
#include <optional>

#include "modbus/log_format.h"
#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "serial/serial_link.h"
#include "ui/main_window.h"

namespace kvb {

namespace {

constexpr int kDefaultPeriod = 1000;

// One read of the recorded register; a slave text or request that fails comes back as its message.
std::optional<QString> ReadRecorded(ModbusMaster& master, RegisterNode* node) {
    try {
        master.ReadNode(node);
    } catch (const ConversionError& e) {
        return QString::fromUtf8(e.what());
    } catch (const RequestError& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

}  // namespace

int RecordingPeriodOf(const QString& text) {
    std::int32_t period = 0;
    // A timer of 0 ms or less would read back to back and starve the window.
    return TryParseIntegerText(text.toStdU16String(), period) && period >= 1 ? period : kDefaultPeriod;
}

void TForm1::SetUpRecordingAndCalibration() {
    RecordingTimer = new QTimer(this);
    RecordingTimer->setObjectName(QStringLiteral("RecordingTimer"));
    connect(RecordingTimer, &QTimer::timeout, this, [this] { RecordingTick(); });
    // Only the user's click runs the handler; putting the button down in code does not.
    connect(spbRec, &QToolButton::clicked, this, [this] { spbRecClick(); });
    connect(mnRejestracja, &QAction::triggered, this, [this] { mnRejestracjaClick(); });
    connect(mnKalibracja, &QAction::triggered, this, [this] { mnKalibracjaClick(); });
    connect(ePeriod, &QLineEdit::editingFinished, this, [this] { ePeriodExit(); });
    SetUpCalibrationChart();
}

bool TForm1::RecordButtonDown() const { return spbRec->isChecked(); }

void TForm1::spbRecClick() {
    if (!spbRec->isChecked()) {
        StopRecording();
        cbCal->setChecked(false);
    } else if (NodeAccess(FocusedNode()) > kAccessGroup) {
        StartRecording(cbCal->isChecked() ? QStringLiteral("R2") : eNode->text());
    }
}

bool TForm1::TakeCurrentRegisterForRun() {
    // After a map reload no register is current until one of the new map is clicked.
    const RegisterDescriptor* current = State().CurDesc;
    if (current == nullptr) return false;
    eNode->setText(QString::fromStdU16String(current->Name));
    eNode->setCursorPosition(0);
    eVal->setEnabled(false);
    Button1->setEnabled(false);
    return true;
}

void TForm1::mnRejestracjaClick() {
    if (!TakeCurrentRegisterForRun()) return;
    spbRec->setChecked(true);
    spbRecClick();
}

void TForm1::StartRecording(const QString& name) {
    if (!Connected()) {
        ShowMessage(u"brak połączenia !");
        return;
    }
    WorkState& state = State();
    state.RecNode = FindNodeByName(map_, name.toStdU16String());
    if (state.RecNode == nullptr) {
        if (LogChecked()) AppendLogLine(u"ERR: " + name.toStdU16String());
        return;
    }
    state.Recording = true;
    treeModel_->NodeChanged(state.RecNode);
    if (logClearOnStart->isChecked()) EmptyLogPane();
    if (LogChecked()) {
        const RegisterDescriptor& recorded = state.RecNode->descriptor;
        AppendLogLine(logFormat.DateText(LocalTimeNow()) + u'\t' + cbxDevice->currentText().toStdU16String() +
                      u"\tSLV" + eSlave->text().toStdU16String());
        AppendLogLine(u"Czas\t" + recorded.Name + u'(' + recorded.Address + u')');
    }
    if (CalibrationChecked()) state.CalibrationCounts.clear();
    if (const auto failure = ReadRecorded(master_, state.RecNode)) {
        // The action ends here, as any action whose number does not convert: nothing runs on.
        state.Recording = false;
        RegisterNode* const recorded = state.RecNode;
        state.RecNode = nullptr;
        treeModel_->NodeChanged(recorded);
        ShowError(*failure);
        return;
    }
    // The first read may have found the device gone, which has already stopped the recording.
    if (!state.Recording) return;
    RecordingTimer->setInterval(state.RecPeriod);
    // Errors of the first reply waiting for their box hold the timer; the box starts it when closed.
    if (calibrationErrors_.empty()) RecordingTimer->start();
    VT->setEnabled(false);
    ePeriod->setEnabled(false);
}

void TForm1::RecordingTick() {
    RegisterNode* recorded = State().RecNode;
    if (!State().Recording || recorded == nullptr) return;
    if (const auto failure = ReadRecorded(master_, recorded)) {
        // Every later tick would fail alike: stop first, so no tick fires while the box is open.
        StopRecording();
        ShowError(*failure);
    }
}

void TForm1::StopRecording() {
    WorkState& state = State();
    state.Recording = false;
    RecordingTimer->stop();
    RegisterNode* const recorded = state.RecNode;
    state.RecNode = nullptr;
    treeModel_->NodeChanged(recorded);  // the recorded register loses its green value
    if (LogChecked()) AppendLogLine(u"");
    VT->setEnabled(true);
    eVal->setEnabled(NodeAccess(FocusedNode()) == kAccessRW);
    Button1->setEnabled(eVal->isEnabled() && !eVal->text().isEmpty());
    ePeriod->setEnabled(spbRec->isEnabled());
}

void TForm1::ePeriodExit() { State().RecPeriod = RecordingPeriodOf(ePeriod->text()); }

}  // namespace kvb
