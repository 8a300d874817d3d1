#pragma once
// The connection panel "Serial": port, baud rate, parity, reply time-out and block reads, the indicator beside
// the port, and the watch that notices a device vanishing between exchanges.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "link/link.h"
#include "modbus/exchange.h"
#include "ui/shape_indicator.h"

namespace kvb {

// The panel's controls, named as on the form; the window holds them, the panel builds them.
struct ConnectionControls {
    QGroupBox* Serial = nullptr;
    QComboBox* ComCBox = nullptr;
    ShapeIndicator* shConnect = nullptr;
    QComboBox* cbxBaud = nullptr;
    QComboBox* cbxParity = nullptr;
    QLineEdit* eTimeout = nullptr;  // the reply time-out in ms, taken at the next connect
    QCheckBox* cbxBlocks = nullptr;  // "Odczyt blokami": group reads in blocks of registers
    QPushButton* btScan = nullptr;  // "Szukaj": finds a device whose line settings or address are unknown
    QTimer* LinkWatchTimer = nullptr;  // looks for a vanished device between exchanges
};

class ConnectionPanel : public QObject {
    Q_OBJECT
public:
    // Builds the group box inside `column` into `controls`; the panel itself is owned by the
    // window object. The link it opens is handed to `master` and taken back when it closes.
    ConnectionPanel(QWidget* column, ConnectionControls& controls, ModbusMaster& master);

    void ComCBoxEnter();
    void ComCBoxSelect();
    void Connect();
    void Disconnect();
    // The link saw its device or connection go during the last exchange: close and show red.
    void CheckLinkLost();
    // Lets go of the link: the engine has none until the next Connect.
    void CloseLink();
    // The link the panel opened, or null while disconnected.
    Link* CurrentLink() const { return link_.get(); }
    bool Connected() const { return link_ != nullptr && link_->Opened(); }

signals:
    // The port is about to be let go (a disconnect, or the device gone): whatever reads through it
    // (a recording) stops first.
    void closing();
    // "Szukaj" was clicked.
    void scanAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The connection square's colour, with the reason for a red one as its tooltip.
    void ShowIndicator(const QColor& colour, const QString& reason);
    void WatchLink();

    ConnectionControls& c_;
    ModbusMaster& master_;
    std::unique_ptr<Link> link_;
};

}  // namespace kvb
