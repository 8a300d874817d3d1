// "Szukaj" in the connection panel: the scan dialog, and the device it found taken into the window.
#include "connect/link_address.h"
#include "net/network_link.h"
#include "scan/scan_probe.h"
#include "serial/line_timing.h"
#include "ui/main_window.h"
#include "ui/window_settings.h"

namespace kvb {

void TForm1::btScanClick() {
    if (scanDialog_ == nullptr) {
        scanDialog_ = new ScanDialog(this);
        // The scan opens the port itself at each setting: the window's connection goes first.
        connect(scanDialog_, &ScanDialog::scanStarting, this, [this] {
            const auto portFree = [this] {
                if (scanDialog_ != nullptr) scanDialog_->PortFree();
            };
            if (connection_->Connected()) connection_->Disconnect(portFree);
            else connection_->CloseLink(portFree);
        });
        connect(scanDialog_, &ScanDialog::deviceChosen, this, [this](const ScanChoice& choice) { UseFoundDevice(choice); });
    }
    const QString port = ComCBox->currentText();
    const std::uint16_t typed = ReplyTimeoutOfText(eTimeout->text());
    // As Connect takes it: the field's serial default stands for the network's own.
    const bool unchosen = typed == kDefaultReplyTimeoutMs && IsNetworkLink(port.toStdString());
    const bool mapChosen = map_.First() != nullptr;
    scanDialog_->Prepare({port, ProbeForMap(mapChosen ? &map_ : nullptr), mapChosen ? cbxDevice->currentText() : QString(),
                          unchosen ? kNetworkReplyTimeoutMs : typed});
    scanDialog_->open();
}

void TForm1::UseFoundDevice(const ScanChoice& choice) {
    ShowInList(ComCBox, choice.port);
    if (choice.hit.setting.OnLine()) {
        ShowInList(cbxBaud, QString::number(choice.hit.setting.baud));
        ShowInList(cbxParity, QString::fromUtf8(ParityName(choice.hit.setting.parity)));
    }
    // The time-out the device was found with serves the connection too.
    if (choice.replyTimeoutMs != ReplyTimeoutOfText(eTimeout->text()) &&
        !(IsNetworkLink(choice.port.toStdString()) && choice.replyTimeoutMs == kNetworkReplyTimeoutMs))
        eTimeout->setText(QString::number(choice.replyTimeoutMs));
    eSlave->setText(QString::number(choice.hit.address));
    connection_->Connect();
}

void TForm1::CloseScanForm() {
    delete scanDialog_;
    scanDialog_ = nullptr;
}

}  // namespace kvb
