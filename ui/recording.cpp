// Recording: a register or a group read at a fixed period, one log line per tick.
#include <optional>
#include <utility>

#include "regmap/number_text.h"
#include "ui/recorder.h"

namespace kvb {

namespace {

constexpr int kDefaultPeriod = 1000;

// A readable register, or a group tagged for recording as a register is.
bool Recordable(const RegisterNode* node) {
    const int access = NodeAccess(node);
    return access > kAccessGroup || (access == kAccessGroup && node->descriptor.Tag == u"MON");
}

}  // namespace

int RecordingPeriodOf(const QString& text) {
    std::int32_t period = 0;
    // A timer of 0 ms or less would read back to back and starve the window.
    return TryParseIntegerText(text.toStdU16String(), period) && period >= 1 ? period : kDefaultPeriod;
}

Recorder::Recorder(const RecordingParts& parts, const RecordingControls& controls) : p_(parts), c_(controls) {
    connect(c_.RecordingTimer, &QTimer::timeout, this, [this] { RecordingTick(); });
    connect(c_.panel, &RecordingPanel::recordClicked, this, [this] { spbRecClick(); });
    connect(c_.mnRejestracja, &QAction::triggered, this, [this] { mnRejestracjaClick(); });
    connect(c_.mnKalibracja, &QAction::triggered, this, [this] { mnKalibracjaClick(); });
    connect(c_.panel, &RecordingPanel::periodEdited, this, [this] { ePeriodExit(); });
    SetUpCalibrationChart();
}

void Recorder::spbRecClick() {
    if (!c_.panel->RecordButtonDown()) {
        StopRecording();
        c_.panel->SetCalibration(false);
    } else if (Recordable(p_.window.FocusedNode())) {
        StartRecording(CalibrationChecked() ? QStringLiteral("R2") : c_.panel->RegisterName());
    }
}

bool Recorder::TakeCurrentRegisterForRun() {
    // After a map reload no register is current until one of the new map is clicked.
    const RegisterNode* current = MarkedNode(p_.marks.CurDesc);
    if (current == nullptr) return false;
    c_.panel->ShowRegister(QString::fromStdU16String(current->descriptor.Name));
    c_.panel->AllowWriting(false);
    return true;
}

void Recorder::mnRejestracjaClick() {
    if (!TakeCurrentRegisterForRun()) return;
    c_.panel->SetRecordButton(true);
    spbRecClick();
}

void Recorder::WriteHeader(std::span<RegisterNode* const> registers) {
    if (!p_.log.LogChecked()) return;
    std::vector<const RegisterDescriptor*> descriptors;
    for (const RegisterNode* node : registers) descriptors.push_back(&node->descriptor);
    for (const std::u16string& line : p_.window.RecordingHeader(descriptors)) p_.log.AppendLogLine(line);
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
    const std::vector<RegisterNode*> registers = RecordedRegisters(p_.map, *recorded);
    if (!BeginRun(*recorded, registers)) {
        p_.tree.MoveMark(marks.RecNode, nullptr);
        return;
    }
    marks.Recording = true;
    if (p_.log.ClearsOnStart()) p_.log.EmptyLogPane();
    WriteHeader(registers);
    if (CalibrationChecked()) calibrationCounts_.clear();
    ReadRecorded([this](const std::optional<QString>& failure) { FirstReadDone(failure); });
}

void Recorder::FirstReadDone(const std::optional<QString>& failure) {
    WindowState& marks = p_.marks;
    if (failure) {
        // The action ends here, as any action whose number does not convert: nothing runs on.
        marks.Recording = false;
        p_.tree.MoveMark(marks.RecNode, nullptr);
        CloseRun(*run_);
        p_.window.ShowError(*failure);
        return;
    }
    // The first read may have found the device gone, which has already stopped the recording.
    if (!marks.Recording) return;
    c_.RecordingTimer->setInterval(marks.RecPeriod);
    // Errors of the first reply waiting for their box hold the timer; the box starts it when closed.
    if (calibrationErrors_.empty()) c_.RecordingTimer->start();
    c_.VT->setEnabled(false);
    c_.panel->HoldPeriod(true);
}

void Recorder::ReadRecorded(std::function<void(std::optional<QString>)> done) {
    readPending_ = true;
    auto report = std::make_shared<TickReport>();
    const std::shared_ptr<RecordingRun> run = run_;
    p_.window.Exchange(RecordingTickAction(run->Registers(), run->Clock(), report),
                       [this, run, report, done = std::move(done)](std::optional<QString> failure) {
                           const std::optional<QString> csvFailure = TakeTick(*run, *report);
                           ReadEnded();
                           // A run replaced while its last tick was on the line ends with that tick.
                           if (run != run_) CloseRun(*run);
                           if (csvFailure) p_.window.ShowError(*csvFailure);
                           done(failure);
                       });
}

void Recorder::ReadEnded() {
    readPending_ = false;
    if (std::exchange(closingLinePending_, false)) p_.log.AppendLogLine(u"");
    if (!p_.marks.Recording && run_ != nullptr) CloseRun(*run_);
}

void Recorder::RecordingTick() {
    // A tick while the last read is still on the line is missed: reads never overlap or pile up.
    if (!p_.marks.Recording || MarkedNode(p_.marks.RecNode) == nullptr || readPending_) return;
    ReadRecorded([this](const std::optional<QString>& failure) {
        if (!failure) return;
        // Every later tick would fail alike: stop first, so no tick fires while the box is open.
        StopRecording();
        p_.window.ShowError(*failure);
    });
}

void Recorder::StopRecording() {
    p_.marks.Recording = false;
    c_.RecordingTimer->stop();
    p_.tree.MoveMark(p_.marks.RecNode, nullptr);  // the recorded register loses its green value
    // A read of the run still on the line logs its value first: the closing line follows it, and
    // its row goes to the CSV file before the file ends.
    if (p_.log.LogChecked()) {
        if (readPending_)
            closingLinePending_ = true;
        else
            p_.log.AppendLogLine(u"");
    }
    if (!readPending_ && run_ != nullptr) CloseRun(*run_);
    c_.VT->setEnabled(true);
    c_.panel->AllowWriting(NodeAccess(p_.window.FocusedNode()) == kAccessRW);
    c_.panel->HoldPeriod(false);
}

void Recorder::ePeriodExit() { p_.marks.RecPeriod = RecordingPeriodOf(c_.panel->PeriodText()); }

}  // namespace kvb
