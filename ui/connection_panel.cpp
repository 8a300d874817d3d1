// The connection panel: port, baud rate and parity lists, and the indicator beside the port.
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
    TCOM& com = TheSerialLink().Com;
    if (com.Opened) Disconnect();
    const std::string path = PortPathForName(ComCBox->currentText().toStdString());
    const std::string mode = ComposeModeText(cbxBaud->currentText().toStdString(), cbxParity->currentIndex());
    com.PortPath = path;
    com.Mode = mode;
    ComOpen(path, mode);
    if (!com.Opened) {
        ShowIndicator(kIndicatorFailed, QString::fromStdString(com.OpenError));
        return;
    }
    // Time-outs that fit the line's rate, with the reply time-out typed beside the lists.
    if (ComSetLineTimeouts(ReplyTimeoutOfText(eTimeout->text()))) {
        ShowIndicator(kIndicatorConnected, {});
    } else {
        ComClose();
        ShowIndicator(kIndicatorFailed, QString::fromStdString(com.OpenError));
    }
}

void TForm1::ShowIndicator(const QColor& colour, const QString& reason) {
    shConnect->SetColor(colour);
    // The tooltip tells why the square is red; other colours need no word.
    shConnect->setToolTip(reason);
}

void TForm1::Disconnect() {
    if (State().Recording) StopRecording();
    if (TheSerialLink().Com.Opened) ComClose();
    ShowIndicator(kIndicatorDisconnected, {});
}

void TForm1::CheckLinkLost() {
    TCOM& com = TheSerialLink().Com;
    if (!com.Lost || !com.Opened) return;
    // The port is gone: showing green for it would invite exchanges that cannot happen.
    if (State().Recording) StopRecording();
    ComClose();
    ShowIndicator(kIndicatorFailed, QStringLiteral("Urządzenie lub port zniknął (odłączony adapter?)"));
}

void TForm1::WatchLink() {
    if (TheSerialLink().Com.Opened && ComCheckLost()) CheckLinkLost();
}

}  // namespace kvb
