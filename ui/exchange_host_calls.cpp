// How the window runs the engine's actions on the line worker, applies what the engine reports,
// and tells in the status bar what is being read and how it ended.
#include "ui/main_window.h"

#include "modbus/log_lines.h"
#include "record/csv_row.h"
#include "regmap/errors.h"

namespace kvb {

namespace {

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

// What the log does not show of an action's end.
QString OutcomeText(const ActionResult& result) {
    const QString name = ToQString(result.lastRegister);
    // The register concerned, when the action read one.
    const auto about = [&](const QString& words) { return name.isEmpty() ? words : words + QStringLiteral(": ") + name; };
    // A stop takes precedence over the outcome.
    if (result.stopped) return QStringLiteral("Odczyt przerwany po %1").arg(name);
    switch (result.outcome) {
        case ExchangeOutcome::Ok:
            return QStringLiteral("Gotowe");
        case ExchangeOutcome::NothingSent:
            return QStringLiteral("Nic nie wysłano");
        case ExchangeOutcome::NotConnected:
            return QStringLiteral("Brak połączenia");
        case ExchangeOutcome::NoReply:
            return about(QStringLiteral("Brak odpowiedzi"));
        case ExchangeOutcome::CrcError:
            return about(QStringLiteral("Błąd CRC"));
        case ExchangeOutcome::WrongReply:
            return about(QStringLiteral("Odpowiedź nie pasuje do zapytania"));
        case ExchangeOutcome::ExceptionReply:
            return about(QStringLiteral("Urządzenie odrzuciło zapytanie"));
    }
    // Reached only for an outcome outside the listed cases, leaving the status bar empty.
    return {};
}

}  // namespace

void TForm1::ShowMessage(const std::u16string& text) { presenter_->ShowMessage(this, QString::fromStdU16String(text)); }

// Built from the controls at the moment an action is asked for, in the field order of
// ExchangeOptions.
ExchangeOptions TForm1::CurrentExchangeOptions() const {
    return {transducer_->SlaveAddress().toStdU16String(),
            logPane_->LogChecked(),
            logPane_->DebugChecked(),
            recorder_->RecordButtonDown(),
            recorder_->CalibrationChecked(),
            recording_->SingleRegisterWrites(),
            connection_->ReadsInBlocks()};
}

// Each lambda has this window as its context object, so Qt disconnects it when the window is
// destroyed; idle drains the input deferred while the worker was busy.
void TForm1::ConnectWorker() {
    LineWorker* worker = worker_.get();
    connect(worker, &LineWorker::logLine, this, [this](const QString& line) { AppendLogLine(line.toStdU16String()); });
    connect(worker, &LineWorker::valueText, this, [this](const QString& text) { SetValueText(text.toStdU16String()); });
    connect(worker, &LineWorker::highlight, this, [this] { RestartHighlightTimer(); });
    connect(worker, &LineWorker::calibrationValue, this,
            [this](const QString& value) { AddCalibrationValue(value.toStdU16String()); });
    connect(worker, &LineWorker::registerUpdated, this, [this](const RegisterUpdate& u) { ApplyRegisterUpdate(u); });
    connect(worker, &LineWorker::readStarting, this, [this](const ReadProgress& p) { ShowReadProgress(p); });
    connect(worker, &LineWorker::idle, this, [this] { RunDeferredInput(); });
}

// The worker gets its own copy tagged with mapGeneration_, so TakeEngineCurrent, ShowReadProgress
// and ApplyRegisterUpdate can drop anything tagged with an older map.
void TForm1::HandMapToWorker() {
    auto copy = std::make_unique<RegisterMap>();
    CopyRegisterMap(map_, *copy);
    worker_->ReplaceMap(std::move(copy), mapGeneration_);
}

void TForm1::RunOnWorker(const EngineAction& action, std::function<void(const ActionResult&)> done) {
    const RegisterNode* const node = MarkedNode(marks_.CurNode);
    // The current node and descriptor travel as paths, because the worker runs on its own copy;
    // the value and option marks are taken only when a current node exists.
    CurrentRegister current{PathOrNone(node), PathOrNone(MarkedNode(marks_.CurDesc)), {}, {}};
    if (node != nullptr) {
        current.value = node->descriptor.Value;
        current.optionChecks = OptionChecksOf(*node);
    }
    // ShowActionEnd disables Stop again when the action ends.
    btStop->setEnabled(true);
    // Kept to compare with the pair the engine reports at the end.
    const std::pair sent{current.node, current.desc};
    worker_->Run(action, CurrentExchangeOptions(), std::move(current),
                 [this, sent, done = std::move(done)](const ActionResult& result) {
                     // Only a read moves the current register; what the user picked since a
                     // write or reset began stays picked.
                     marks_.GroupRead = false;
                     // Both paths are compared, so a change in either, including one becoming
                     // none, takes over the engine's pair.
                     if (std::pair{result.curNode, result.curDesc} != sent) TakeEngineCurrent(result);
                     ShowActionEnd(result);
                     done(result);
                 });
}

void TForm1::TakeEngineCurrent(const ActionResult& result) {
    // A map replaced meanwhile has other nodes: nothing of the old one is current.
    if (result.generation != mapGeneration_) return;
    marks_.CurNode = treeModel_->IndexOf(result.curNode ? NodeAtPath(map_, *result.curNode) : nullptr);
    marks_.CurDesc = treeModel_->IndexOf(result.curDesc ? NodeAtPath(map_, *result.curDesc) : nullptr);
}

void TForm1::ShowActionEnd(const ActionResult& result) {
    // A refused action leaves the status bar as it was; the refusal goes on to Exchange's caller
    // instead.
    if (!result.refusal) StatusBar->showMessage(OutcomeText(result));
    btStop->setEnabled(false);
}

void TForm1::ShowReadProgress(const ReadProgress& progress) {
    const QString name = ToQString(progress.name);
    // A walk reads, for example, "Odczyt: name  3 / 10"; a single read shows only the name.
    StatusBar->showMessage(progress.walk ? QStringLiteral("Odczyt: %1  %2 / %3").arg(name).arg(progress.position).arg(progress.count)
                                         : QStringLiteral("Odczyt: %1").arg(name));
    // The status text shows even for an older map; only moving the current node needs the
    // generation to match.
    if (progress.generation != mapGeneration_ || !progress.walk) return;
    // The walk moves the current register along its group, as the tree shows.
    if (RegisterNode* node = NodeAtPath(map_, progress.path)) MakeCurrent(node);
}

void TForm1::Exchange(const EngineAction& action, std::function<void(std::optional<QString>)> done) {
    RunOnWorker(action, [this, done = std::move(done)](const ActionResult& result) {
        // A refusal means nothing was sent, so no outcome box is shown.
        if (result.refusal) {
            done(result.refusal);
            return;
        }
        if (const auto message = OutcomeMessage(result.outcome)) ShowMessage(*message);
        done(std::nullopt);
    });
}

// A refusal is shown as an error box, and then refused runs when one is given.
void TForm1::RunExchange(const EngineAction& action, std::function<void()> refused) {
    Exchange(action, [this, refused = std::move(refused)](std::optional<QString> refusal) {
        if (!refusal) return;
        ShowError(*refusal);
        if (refused) refused();
    });
}

// Input is queued while the worker is busy, and also while earlier input still waits, so inputs
// keep their order. False means the caller may act at once.
bool TForm1::DeferWhileBusy(std::function<void()> input) {
    if (!worker_->Busy() && deferredInput_.empty()) return false;
    deferredInput_.push_back(std::move(input));
    return true;
}

void TForm1::RunDeferredInput() {
    // Each input may queue an action of its own; the rest wait for that one too.
    while (!deferredInput_.empty() && !worker_->Busy()) {
        // Moved out and erased before it runs, so an input that defers more input appends behind
        // the rest without touching the element being run.
        const std::function<void()> input = std::move(deferredInput_.front());
        deferredInput_.erase(deferredInput_.begin());
        input();
    }
}

void TForm1::AppendLogLine(const std::u16string& line) { logPane_->AppendLogLine(line); }

void TForm1::SetValueText(const std::u16string& text) {
    recording_->ShowValue(QString::fromStdU16String(text));
}

void TForm1::RestartHighlightTimer() { HighlightTimer->start(); }

void TForm1::AddCalibrationValue(const std::u16string& value) { recorder_->AddCalibrationValue(value); }

std::array<std::u16string, 2> TForm1::RecordingHeader(std::span<const RegisterDescriptor* const> recorded) const {
    return RecordingHeaderLines(LocalTimeNow(), transducer_->DeviceType().toStdU16String(),
                                transducer_->SlaveAddress().toStdU16String(), recorded, logFormat);
}

std::string TForm1::CsvFileName(std::int64_t startWallMilliseconds) const {
    return DefaultCsvFileName(transducer_->DeviceType().toStdString(), transducer_->SlaveAddress().toStdString(),
                              startWallMilliseconds);
}

void TForm1::ApplyRegisterUpdate(const RegisterUpdate& update) {
    // An update of a map replaced since has no node here.
    if (update.generation != mapGeneration_) return;
    RegisterNode* node = NodeAtPath(map_, update.path);
    // A path that does not resolve in the present map is ignored.
    if (node == nullptr) return;
    node->descriptor.Value = update.value;
    SetOptionChecks(*node, update.optionChecks);
    // Both the node's row and its children are signalled, so views of either pick up the new value
    // and marks.
    treeModel_->NodeChanged(node);
    treeModel_->ChildrenChanged(node);
}

}  // namespace kvb
