// What the exchange asks of the window (ExchangeHost), and what a recording asks of it.
#include "ui/main_window.h"

namespace kvb {

void TForm1::ShowMessage(const std::u16string& text) { presenter_->ShowMessage(this, QString::fromStdU16String(text)); }

void TForm1::AppendLogLine(const std::u16string& line) { logPane_->AppendLogLine(line); }

std::u16string TForm1::SlaveText() const { return eSlave->text().toStdU16String(); }

void TForm1::SetValueText(const std::u16string& text) {
    eVal->setText(QString::fromStdU16String(text));
    // A long value shows its beginning, as a name does.
    eVal->setCursorPosition(0);
}

bool TForm1::LogChecked() const { return logPane_->LogChecked(); }

bool TForm1::DebugChecked() const { return logDebug->isChecked(); }

bool TForm1::SingleRegChecked() const { return cbxSingleReg->isChecked(); }

void TForm1::RestartHighlightTimer() { HighlightTimer->start(); }

void TForm1::BeginTreeUpdate() {
    if (treeUpdateDepth_++ == 0) VT->setUpdatesEnabled(false);
}

void TForm1::EndTreeUpdate() {
    if (treeUpdateDepth_ == 0 || --treeUpdateDepth_ > 0) return;
    VT->setUpdatesEnabled(true);
}

bool TForm1::RecordButtonDown() const { return recorder_->RecordButtonDown(); }

bool TForm1::CalibrationChecked() const { return recorder_->CalibrationChecked(); }

void TForm1::StopRecording() { recorder_->StopRecording(); }

void TForm1::AddCalibrationValue(const std::u16string& value) { recorder_->AddCalibrationValue(value); }

std::u16string TForm1::RecordingHeader() const {
    return logFormat.DateText(LocalTimeNow()) + u'\t' + cbxDevice->currentText().toStdU16String() + u"\tSLV" +
           eSlave->text().toStdU16String();
}

void TForm1::RegisterChanged(const RegisterNode& node) {
    treeModel_->NodeChanged(&node);
    treeModel_->ChildrenChanged(&node);
}

}  // namespace kvb
