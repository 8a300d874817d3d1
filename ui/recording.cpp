// Recording: one register read at a fixed period, one log line per reply.
#include <optional>
#include <utility>

#include "regmap/node_path.h"
#include "regmap/number_text.h"
#include "ui/recorder.h"

namespace kvb {

namespace {

constexpr int kDefaultPeriod = 1000;

}  // namespace

int RecordingPeriodOf(const QString& text) {
    std::int32_t period = 0;
    // A timer of 0 ms or less would read back to back and starve the window.
    return TryParseIntegerText(text.toStdU16String(), period) && period >= 1 ? period : kDefaultPeriod;
}

Recorder::Recorder(const RecordingParts& parts, const RecordingControls& controls) : p_(parts), c_(controls) {
    RecordingTimer = new QTimer(this);
    RecordingTimer->setObjectName(QStringLiteral("RecordingTimer"));
    connect(RecordingTimer, &QTimer::timeout, this, [this] { RecordingTick(); });
    // Only the user's click runs the handler; putting the button down in code does not.
    connect(c_.spbRec, &QToolButton::clicked, this, [this] { spbRecClick(); });
    connect(c_.mnRejestracja, &QAction::triggered, this, [this] { mnRejestracjaClick(); });
    connect(c_.mnKalibracja, &QAction::triggered, this, [this] { mnKalibracjaClick(); });
    connect(c_.ePeriod, &QLineEdit::editingFinished, this, [this] { ePeriodExit(); });
    SetUpCalibrationChart();
}

void Recorder::spbRecClick() {
    if (!c_.spbRec->isChecked()) {
        StopRecording();
        c_.cbCal->setChecked(false);
    } else if (NodeAccess(p_.window.FocusedNode()) > kAccessGroup) {
        StartRecording(c_.cbCal->isChecked() ? QStringLiteral("R2") : c_.eNode->text());
    }
}

bool Recorder::TakeCurrentRegisterForRun() {
    // After a map reload no register is current until one of the new map is clicked.
    const RegisterNode* current = MarkedNode(p_.marks.CurDesc);
    if (current == nullptr) return false;
    c_.eNode->setText(QString::fromStdU16String(current->descriptor.Name));
    c_.eNode->setCursorPosition(0);
    c_.eVal->setEnabled(false);
    c_.Button1->setEnabled(false);
    return true;
}

void Recorder::mnRejestracjaClick() {
    if (!TakeCurrentRegisterForRun()) return;
    c_.spbRec->setChecked(true);
    spbRecClick();
}

void Recorder::WriteHeader(const RegisterDescriptor& recorded) {
    if (!p_.log.LogChecked()) return;
    for (const std::u16string& line : p_.window.RecordingHeader(recorded)) p_.log.AppendLogLine(line);
}

void Recorder::StartRecording(const QString& name) {
    if (!p_.window.Connected()) {
        p_.window.ShowMessage(*OutcomeMessage(ExchangeOutcome::NotConnected));
        return;
    }
    WindowState& marks = p_.marks;
    RegisterNode* const recorded = FindNodeByName(p_.map, name.toStdU16String());
    p_.tree.MoveMark(marks.RecNode, recorded);
    if (recorded == nullptr) {
        if (p_.log.LogChecked()) p_.log.AppendLogLine(u"ERR: " + name.toStdU16String());
        return;
    }
    marks.Recording = true;
    if (p_.log.ClearsOnStart()) p_.log.EmptyLogPane();
    WriteHeader(recorded->descriptor);
    if (CalibrationChecked()) calibrationCounts_.clear();
    ReadRecorded(recorded, [this](const std::optional<QString>& failure) { FirstReadDone(failure); });
}

void Recorder::FirstReadDone(const std::optional<QString>& failure) {
    WindowState& marks = p_.marks;
    if (failure) {
        // The action ends here, as any action whose number does not convert: nothing runs on.
        marks.Recording = false;
        p_.tree.MoveMark(marks.RecNode, nullptr);
        p_.window.ShowError(*failure);
        return;
    }
    // The first read may have found the device gone, which has already stopped the recording.
    if (!marks.Recording) return;
    RecordingTimer->setInterval(marks.RecPeriod);
    // Errors of the first reply waiting for their box hold the timer; the box starts it when closed.
    if (calibrationErrors_.empty()) RecordingTimer->start();
    c_.VT->setEnabled(false);
    c_.ePeriod->setEnabled(false);
}

void Recorder::ReadRecorded(RegisterNode* node, std::function<void(std::optional<QString>)> done) {
    readPending_ = true;
    p_.window.Exchange(ReadAction(node != nullptr ? std::optional(PathOf(*node)) : std::nullopt),
                       [this, done = std::move(done)](std::optional<QString> failure) {
                           ReadEnded();
                           done(failure);
                       });
}

void Recorder::ReadEnded() {
    readPending_ = false;
    if (std::exchange(closingLinePending_, false)) p_.log.AppendLogLine(u"");
}

void Recorder::RecordingTick() {
    RegisterNode* recorded = MarkedNode(p_.marks.RecNode);
    // A tick while the last read is still on the line is missed: reads never overlap or pile up.
    if (!p_.marks.Recording || recorded == nullptr || readPending_) return;
    ReadRecorded(recorded, [this](const std::optional<QString>& failure) {
        if (!failure) return;
        // Every later tick would fail alike: stop first, so no tick fires while the box is open.
        StopRecording();
        p_.window.ShowError(*failure);
    });
}

void Recorder::StopRecording() {
    p_.marks.Recording = false;
    RecordingTimer->stop();
    p_.tree.MoveMark(p_.marks.RecNode, nullptr);  // the recorded register loses its green value
    // A read of the run still on the line logs its value first: the closing line follows it.
    if (p_.log.LogChecked()) {
        if (readPending_)
            closingLinePending_ = true;
        else
            p_.log.AppendLogLine(u"");
    }
    c_.VT->setEnabled(true);
    c_.eVal->setEnabled(NodeAccess(p_.window.FocusedNode()) == kAccessRW);
    c_.Button1->setEnabled(c_.eVal->isEnabled() && !c_.eVal->text().isEmpty());
    c_.ePeriod->setEnabled(c_.spbRec->isEnabled());
}

void Recorder::ePeriodExit() { p_.marks.RecPeriod = RecordingPeriodOf(c_.ePeriod->text()); }

}  // namespace kvb
