// The connection panel: port, baud rate and parity lists, and the indicator beside the port.
#include "link/open_link.h"
#include "serial/line_settings.h"
#include "serial/line_timing.h"
#include "serial/port_names.h"
#include "serial/serial_link.h"
#include "ui/main_window.h"
#include "ui/window_settings.h"

namespace kvb {

namespace {

const QColor kIndicatorConnected(0, 255, 0);
const QColor kIndicatorFailed(255, 0, 0);
const QColor kIndicatorDisconnected(128, 128, 128);

const QString kDisconnectedEntry = QStringLiteral("odłączony");

}  // namespace

void TForm1::ComCBoxEnter() {
    // The text shown stays, so an open connection keeps its port name.
    ReplaceEntriesKeepingText(ComCBox, SplitCommaText(kDisconnectedEntry.toStdString() + "," + ComListPorts()));
}

void TForm1::ComCBoxSelect() {
    if (ComCBox->currentText() == kDisconnectedEntry)
        Disconnect();
    else
        Connect();
}

void TForm1::Connect() {
    if (link_ != nullptr) Disconnect();
    const std::string mode = ComposeModeText(cbxBaud->currentText().toStdString(), cbxParity->currentIndex());
    // The reply time-out typed beside the lists; the link adds what its line needs.
    LinkOpening opening = OpenLink(ComCBox->currentText().toStdString(), mode, ReplyTimeoutOfText(eTimeout->text()));
    if (opening.link == nullptr) {
        ShowIndicator(kIndicatorFailed, QString::fromStdString(opening.error));
        return;
    }
    link_ = std::move(opening.link);
    master_.UseLink(link_.get());
    ShowIndicator(kIndicatorConnected, {});
}

void TForm1::CloseLink() {
    master_.UseLink(nullptr);
    link_.reset();
}

void TForm1::ShowIndicator(const QColor& colour, const QString& reason) {
    shConnect->SetColor(colour);
    // The tooltip tells why the square is red; other colours need no word.
    shConnect->setToolTip(reason);
}

void TForm1::Disconnect() {
    if (State().Recording) StopRecording();
    CloseLink();
    ShowIndicator(kIndicatorDisconnected, {});
}

void TForm1::CheckLinkLost() {
    if (!Connected() || !link_->Lost()) return;
    // The port is gone: showing green for it would invite exchanges that cannot happen.
    if (State().Recording) StopRecording();
    // A serial device vanishes with its adapter; a network link loses its connection.
    const bool serial = dynamic_cast<const SerialLink*>(link_.get()) != nullptr;
    CloseLink();
    ShowIndicator(kIndicatorFailed, serial ? QStringLiteral("Urządzenie lub port zniknął (odłączony adapter?)")
                                           : QStringLiteral("Połączenie zerwane (serwer lub bramka zamknęła połączenie?)"));
}

void TForm1::WatchLink() {
    if (Connected() && link_->CheckLost()) CheckLinkLost();
}

}  // namespace kvb
