// How the window runs the engine's actions, where the exchange puts what it produces
// (ExchangeHost), and what a recording asks of the window.
#include "ui/main_window.h"

#include "modbus/log_lines.h"
#include "regmap/errors.h"

namespace kvb {

void TForm1::ShowMessage(const std::u16string& text) { presenter_->ShowMessage(this, QString::fromStdU16String(text)); }

ExchangeOptions TForm1::CurrentExchangeOptions() const {
    return {eSlave->text().toStdU16String(), logPane_->LogChecked(),          logDebug->isChecked(),
            recorder_->RecordButtonDown(),   recorder_->CalibrationChecked(), cbxSingleReg->isChecked(),
            cbxBlocks->isChecked()};
}

std::optional<QString> TForm1::Exchange(const EngineAction& action) {
    ExchangeOutcome outcome = ExchangeOutcome::NothingSent;
    try {
        outcome = action(master_, CurrentExchangeOptions());
    } catch (const ActionRefused& e) {
        return QString::fromUtf8(e.what());
    }
    if (const auto message = OutcomeMessage(outcome)) ShowMessage(*message);
    // Whatever the action was, it may have found the device gone.
    connection_->CheckLinkLost();
    return std::nullopt;
}

bool TForm1::RunExchange(const EngineAction& action) {
    const auto refusal = Exchange(action);
    if (refusal) ShowError(*refusal);
    return !refusal;
}

void TForm1::AppendLogLine(const std::u16string& line) { logPane_->AppendLogLine(line); }

void TForm1::SetValueText(const std::u16string& text) {
    eVal->setText(QString::fromStdU16String(text));
    // A long value shows its beginning, as a name does.
    eVal->setCursorPosition(0);
}

void TForm1::RestartHighlightTimer() { HighlightTimer->start(); }

void TForm1::BeginTreeUpdate() {
    if (treeUpdateDepth_++ == 0) VT->setUpdatesEnabled(false);
}

void TForm1::EndTreeUpdate() {
    if (treeUpdateDepth_ == 0 || --treeUpdateDepth_ > 0) return;
    VT->setUpdatesEnabled(true);
}

void TForm1::AddCalibrationValue(const std::u16string& value) { recorder_->AddCalibrationValue(value); }

std::array<std::u16string, 2> TForm1::RecordingHeader(const RegisterDescriptor& recorded) const {
    return RecordingHeaderLines(LocalTimeNow(), cbxDevice->currentText().toStdU16String(),
                                eSlave->text().toStdU16String(), recorded, logFormat);
}

void TForm1::RegisterChanged(const RegisterNode& node) {
    treeModel_->NodeChanged(&node);
    treeModel_->ChildrenChanged(&node);
}

}  // namespace kvb
