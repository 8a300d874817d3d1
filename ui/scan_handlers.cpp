// "Szukaj" in the connection panel: the scan dialog, and the device it found taken into the window.
#include "net/network_link.h"
#include "scan/scan_probe.h"
#include "ui/main_window.h"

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
    const bool mapChosen = map_.First() != nullptr;
    // The time-out as Connect takes it: the field's serial default stands for the network's own.
    scanDialog_->Prepare({connection_->PortText(), ProbeForMap(mapChosen ? &map_ : nullptr),
                          mapChosen ? transducer_->DeviceType() : QString(),
                          connection_->ChosenReplyTimeout().value_or(kNetworkReplyTimeoutMs)});
    scanDialog_->open();
}

void TForm1::UseFoundDevice(const ScanChoice& choice) {
    connection_->ShowFoundLine(choice);
    transducer_->ShowSlaveAddress(QString::number(choice.hit.address));
    connection_->Connect();
}

void TForm1::CloseScanForm() {
    delete scanDialog_;
    scanDialog_ = nullptr;
}

}  // namespace kvb
