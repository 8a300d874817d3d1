#pragma once
// The connection panel "Serial": port, baud rate, parity, reply time-out and block reads, the indicator beside
// the port, and the watch that notices a device vanishing between exchanges.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

#include "link/link.h"
#include "ui/line_worker.h"
#include "ui/shape_indicator.h"

namespace kvb {

struct ScanChoice;
struct WindowSettings;

class ConnectionPanel : public QGroupBox {
    Q_OBJECT
public:
    // The link is opened and closed by `worker`, which holds it.
    ConnectionPanel(QWidget* parent, LineWorker& worker);

    void ComCBoxEnter();
    void ComCBoxSelect();
    void Connect();
    // `closed` (when given) runs once the worker has closed the link.
    void Disconnect(std::function<void()> closed = {});
    // The worker found the device or connection gone and closed the link: show red.
    void LinkLost(bool serial);
    // Lets go of the link: the engine has none until the next Connect.
    void CloseLink(std::function<void()> closed = {});
    // A link is open, or being opened, as far as the window knows.
    bool Connected() const { return connected_; }

    // The port's text as shown, typed or picked.
    QString PortText() const { return ComCBox->currentText(); }
    // The reply time-out typed, or none when the field's serial default stands on a network link,
    // where gateways need longer.
    std::optional<std::uint16_t> ChosenReplyTimeout() const;
    // "Odczyt blokami": group reads take runs of registers in one request.
    bool ReadsInBlocks() const { return cbxBlocks->isChecked(); }
    // The port, rate, parity and time-out a scan found the device with, shown for the next connect.
    void ShowFoundLine(const ScanChoice& choice);
    // The last run's port, line settings, time-out and block reads; the port is not opened.
    void RestoreChoices(const WindowSettings& settings);
    void SaveChoices(WindowSettings& settings) const;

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
    void LayOutControls();
    // The connection square's colour, with the reason for a red one as its tooltip.
    void ShowIndicator(const QColor& colour, const QString& reason);
    void WatchLink();

    QComboBox* ComCBox = nullptr;
    ShapeIndicator* shConnect = nullptr;
    QComboBox* cbxBaud = nullptr;
    QComboBox* cbxParity = nullptr;
    QLineEdit* eTimeout = nullptr;  // the reply time-out in ms, taken at the next connect
    QCheckBox* cbxBlocks = nullptr;  // "Odczyt blokami": group reads in blocks of registers
    QPushButton* btScan = nullptr;  // "Szukaj": finds a device whose line settings or address are unknown
    QTimer* LinkWatchTimer = nullptr;  // looks for a vanished device between exchanges

    LineWorker& worker_;
    bool connected_ = false;
    // Counts connects, so the answer to one that a later one replaced is not shown.
    unsigned attempt_ = 0;
};

}  // namespace kvb
