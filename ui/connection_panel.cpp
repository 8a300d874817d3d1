#include "ui/connection_panel.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "connect/link_address.h"
#include "serial/line_settings.h"
#include "serial/line_timing.h"
#include "serial/port_names.h"
#include "ui/form_widgets.h"
#include "ui/link_error_text.h"
#include "ui/main_window.h"
#include "ui/window_settings.h"

namespace kvb {

namespace {

const QColor kIndicatorConnected(0, 255, 0);
const QColor kIndicatorFailed(255, 0, 0);
const QColor kIndicatorDisconnected(128, 128, 128);

const QString kDisconnectedEntry = QStringLiteral("odłączony");

bool IsEnterPress(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

ConnectionPanel::ConnectionPanel(QWidget* column, ConnectionControls& controls, LineWorker& worker)
    : c_(controls), worker_(worker) {
    QGridLayout* grid = nullptr;
    c_.Serial = ColumnGroup(column, QStringLiteral(" Połączenie "), "Serial", grid);
    c_.Serial->setFixedHeight(175);
    BuildControls();

    grid->addWidget(NavyLabel(QStringLiteral("Port szer:"), c_.Serial), 0, 0);
    grid->addWidget(c_.ComCBox, 0, 1);
    grid->addWidget(c_.shConnect, 0, 2);
    grid->addWidget(NavyLabel(QStringLiteral("Szybkość:"), c_.Serial), 1, 0);
    grid->addWidget(c_.cbxBaud, 1, 1);
    grid->addWidget(NavyLabel(QStringLiteral("Parzystość:"), c_.Serial), 2, 0);
    grid->addWidget(c_.cbxParity, 2, 1);
    grid->addWidget(NavyLabel(QStringLiteral("Czas odp.:"), c_.Serial), 3, 0);
    // The unit beside the field, so the indicator's narrow column stays narrow and the lists wide.
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(c_.eTimeout);
    timeoutRow->addWidget(NavyLabel(QStringLiteral("ms"), c_.Serial));
    timeoutRow->addStretch(1);
    grid->addLayout(timeoutRow, 3, 1);
    // "Szukaj" on the check box's row: beside the time-out it widened the column past the window.
    auto* blocksRow = new QHBoxLayout;
    blocksRow->addWidget(c_.cbxBlocks);
    blocksRow->addStretch(1);
    blocksRow->addWidget(c_.btScan);
    grid->addLayout(blocksRow, 4, 0, 1, 3);

    c_.ComCBox->installEventFilter(this);
    c_.ComCBox->lineEdit()->installEventFilter(this);
    for (QComboBox* list : {c_.ComCBox, c_.cbxBaud, c_.cbxParity})
        connect(list, &QComboBox::activated, this, [this] { ComCBoxSelect(); });
    connect(c_.btScan, &QPushButton::clicked, this, &ConnectionPanel::scanAsked);

    // A pulled adapter shows red even while nothing is being read.
    c_.LinkWatchTimer = Named(new QTimer(this), "LinkWatchTimer");
    c_.LinkWatchTimer->setInterval(1000);
    connect(c_.LinkWatchTimer, &QTimer::timeout, this, &ConnectionPanel::WatchLink);
    c_.LinkWatchTimer->start();
    connect(&worker_, &LineWorker::linkLost, this, &ConnectionPanel::LinkLost);
}

void ConnectionPanel::BuildControls() {
    c_.ComCBox = EditableList(c_.Serial, "ComCBox");
    c_.shConnect = Named(new ShapeIndicator(c_.Serial), "shConnect");
    c_.cbxBaud = EditableList(c_.Serial, "cbxBaud", {"9600", "19200", "38400", "57600", "115200"}, 1);
    c_.cbxParity = EditableList(c_.Serial, "cbxParity", {"none", "even", "odd"}, 1);
    c_.eTimeout = Named(new QLineEdit(QString::number(kDefaultReplyTimeoutMs), c_.Serial), "eTimeout");
    c_.eTimeout->setToolTip(QStringLiteral("Czas oczekiwania na odpowiedź urządzenia (ms)"));
    c_.eTimeout->setMaximumWidth(84);
    c_.cbxBlocks = Named(new QCheckBox(QStringLiteral("Odczyt blokami"), c_.Serial), "cbxBlocks");
    c_.cbxBlocks->setChecked(true);
    c_.btScan = Named(new QPushButton(QStringLiteral("Szukaj"), c_.Serial), "btScan");
    c_.btScan->setToolTip(QStringLiteral("Szuka urządzenia o nieznanej szybkości, parzystości lub adresie"));
    c_.cbxBlocks->setToolTip(QStringLiteral("Grupa czytana jednym zapytaniem na ciąg kolejnych rejestrów; "
                                            "bez zaznaczenia rejestr po rejestrze"));
}

bool ConnectionPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.ComCBox && EntersList(c_.ComCBox, event)) ComCBoxEnter();
    // Enter takes the port shown, typed or listed, open or not: a device that came back (a
    // restarted simulator, a replugged adapter) is reconnected so. Taken here, the key reaches
    // neither the list's own completion nor the field, so the port opens once.
    if ((watched == c_.ComCBox || watched == c_.ComCBox->lineEdit()) && IsEnterPress(event) &&
        !c_.ComCBox->view()->isVisible()) {
        ComCBoxSelect();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ConnectionPanel::ComCBoxEnter() {
    // The text shown stays, so an open connection keeps its port name.
    ReplaceEntriesKeepingText(c_.ComCBox, SplitCommaText(kDisconnectedEntry.toStdString() + "," + ComListPorts()));
}

void ConnectionPanel::ComCBoxSelect() {
    if (c_.ComCBox->currentText() == kDisconnectedEntry)
        Disconnect();
    else
        Connect();
}

void ConnectionPanel::Connect() {
    if (connected_) Disconnect();
    const std::string mode = ComposeModeText(c_.cbxBaud->currentText().toStdString(), c_.cbxParity->currentIndex());
    // The reply time-out typed beside the lists; the link adds what its line needs.
    const std::string port = c_.ComCBox->currentText().toStdString();
    const std::uint16_t typed = ReplyTimeoutOfText(c_.eTimeout->text());
    // The field's serial default counts as no choice on the network, where gateways need longer.
    const bool unchosen = typed == kDefaultReplyTimeoutMs && IsNetworkLink(port);
    // Taken for connected until the worker says otherwise: what follows queues behind the connect.
    connected_ = true;
    const unsigned attempt = ++attempt_;
    worker_.Connect({port, mode, unchosen ? std::nullopt : std::optional(typed)},
                    [this, attempt](bool opened, const LinkError& error) {
                        if (attempt != attempt_) return;
                        connected_ = opened;
                        ShowIndicator(opened ? kIndicatorConnected : kIndicatorFailed, opened ? QString() : LinkErrorText(error));
                    });
}

void ConnectionPanel::CloseLink(std::function<void()> closed) {
    ++attempt_;
    connected_ = false;
    worker_.Disconnect(std::move(closed));
}

void ConnectionPanel::ShowIndicator(const QColor& colour, const QString& reason) {
    c_.shConnect->SetColor(colour);
    // The tooltip tells why the square is red; other colours need no word.
    c_.shConnect->setToolTip(reason);
}

void ConnectionPanel::Disconnect(std::function<void()> closed) {
    emit closing();
    CloseLink(std::move(closed));
    ShowIndicator(kIndicatorDisconnected, {});
}

void ConnectionPanel::LinkLost(bool serial) {
    if (!connected_) return;
    // The port is gone: showing green for it would invite exchanges that cannot happen.
    emit closing();
    ++attempt_;
    connected_ = false;
    // A serial device vanishes with its adapter; a network link loses its connection.
    ShowIndicator(kIndicatorFailed, serial ? QStringLiteral("Urządzenie lub port zniknął (odłączony adapter?)")
                                           : QStringLiteral("Połączenie zerwane (serwer lub bramka zamknęła połączenie?)"));
}

void ConnectionPanel::WatchLink() {
    // Between exchanges only: a busy worker finds a lost link by its exchanges.
    if (connected_ && !worker_.Busy()) worker_.CheckLost();
}

}  // namespace kvb
