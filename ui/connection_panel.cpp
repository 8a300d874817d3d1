#include "ui/connection_panel.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "connect/link_address.h"
#include "net/network_link.h"
#include "scan/scan_setting.h"
#include "serial/line_settings.h"
#include "serial/line_timing.h"
#include "serial/port_names.h"
#include "ui/form_widgets.h"
#include "ui/link_error_text.h"
#include "ui/scan_dialog.h"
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

ConnectionPanel::ConnectionPanel(QWidget* parent, LineWorker& worker)
    : QGroupBox(QStringLiteral(" Połączenie "), parent), worker_(worker) {
    setObjectName("Serial");
    setFixedHeight(175);
    BuildControls();
    LayOutControls();

    ComCBox->installEventFilter(this);
    ComCBox->lineEdit()->installEventFilter(this);
    for (QComboBox* list : {ComCBox, cbxBaud, cbxParity})
        connect(list, &QComboBox::activated, this, [this] { ComCBoxSelect(); });
    connect(btScan, &QPushButton::clicked, this, &ConnectionPanel::scanAsked);

    // A pulled adapter shows red even while nothing is being read.
    LinkWatchTimer = Named(new QTimer(this), "LinkWatchTimer");
    LinkWatchTimer->setInterval(1000);
    connect(LinkWatchTimer, &QTimer::timeout, this, &ConnectionPanel::WatchLink);
    LinkWatchTimer->start();
    connect(&worker_, &LineWorker::linkLost, this, &ConnectionPanel::LinkLost);
}

void ConnectionPanel::BuildControls() {
    ComCBox = EditableList(this, "ComCBox");
    shConnect = Named(new ShapeIndicator(this), "shConnect");
    cbxBaud = EditableList(this, "cbxBaud", {"9600", "19200", "38400", "57600", "115200"}, 1);
    cbxParity = EditableList(this, "cbxParity", {"none", "even", "odd"}, 1);
    eTimeout = Named(new QLineEdit(QString::number(kDefaultReplyTimeoutMs), this), "eTimeout");
    eTimeout->setToolTip(QStringLiteral("Czas oczekiwania na odpowiedź urządzenia (ms)"));
    eTimeout->setMaximumWidth(84);
    cbxBlocks = Named(new QCheckBox(QStringLiteral("Odczyt blokami"), this), "cbxBlocks");
    cbxBlocks->setChecked(true);
    btScan = Named(new QPushButton(QStringLiteral("Szukaj"), this), "btScan");
    btScan->setToolTip(QStringLiteral("Szuka urządzenia o nieznanej szybkości, parzystości lub adresie"));
    cbxBlocks->setToolTip(QStringLiteral("Grupa czytana jednym zapytaniem na ciąg kolejnych rejestrów; "
                                         "bez zaznaczenia rejestr po rejestrze"));
}

void ConnectionPanel::LayOutControls() {
    QGridLayout* grid = ColumnGrid(this);
    grid->addWidget(NavyLabel(QStringLiteral("Port szer:"), this), 0, 0);
    grid->addWidget(ComCBox, 0, 1);
    grid->addWidget(shConnect, 0, 2);
    grid->addWidget(NavyLabel(QStringLiteral("Szybkość:"), this), 1, 0);
    grid->addWidget(cbxBaud, 1, 1);
    grid->addWidget(NavyLabel(QStringLiteral("Parzystość:"), this), 2, 0);
    grid->addWidget(cbxParity, 2, 1);
    grid->addWidget(NavyLabel(QStringLiteral("Czas odp.:"), this), 3, 0);
    // The unit beside the field, so the indicator's narrow column stays narrow and the lists wide.
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(eTimeout);
    timeoutRow->addWidget(NavyLabel(QStringLiteral("ms"), this));
    timeoutRow->addStretch(1);
    grid->addLayout(timeoutRow, 3, 1);
    // "Szukaj" on the check box's row: beside the time-out it widened the column past the window.
    auto* blocksRow = new QHBoxLayout;
    blocksRow->addWidget(cbxBlocks);
    blocksRow->addStretch(1);
    blocksRow->addWidget(btScan);
    grid->addLayout(blocksRow, 4, 0, 1, 3);
}

bool ConnectionPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComCBox && EntersList(ComCBox, event)) ComCBoxEnter();
    // Enter takes the port shown, typed or listed, open or not: a device that came back (a
    // restarted simulator, a replugged adapter) is reconnected so. Taken here, the key reaches
    // neither the list's own completion nor the field, so the port opens once.
    if ((watched == ComCBox || watched == ComCBox->lineEdit()) && IsEnterPress(event) &&
        !ComCBox->view()->isVisible()) {
        ComCBoxSelect();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

void ConnectionPanel::ComCBoxEnter() {
    // The text shown stays, so an open connection keeps its port name.
    ReplaceEntriesKeepingText(ComCBox, SplitCommaText(kDisconnectedEntry.toStdString() + "," + ComListPorts()));
}

void ConnectionPanel::ComCBoxSelect() {
    if (ComCBox->currentText() == kDisconnectedEntry)
        Disconnect();
    else
        Connect();
}

std::optional<std::uint16_t> ConnectionPanel::ChosenReplyTimeout() const {
    const std::uint16_t typed = ReplyTimeoutOfText(eTimeout->text());
    if (typed == kDefaultReplyTimeoutMs && IsNetworkLink(PortText().toStdString())) return std::nullopt;
    return typed;
}

void ConnectionPanel::Connect() {
    if (connected_) Disconnect();
    const std::string mode = ComposeModeText(cbxBaud->currentText().toStdString(), cbxParity->currentIndex());
    // Taken for connected until the worker says otherwise: what follows queues behind the connect.
    connected_ = true;
    const unsigned attempt = ++attempt_;
    // The reply time-out typed beside the lists; the link adds what its line needs.
    worker_.Connect({PortText().toStdString(), mode, ChosenReplyTimeout()},
                    [this, attempt](bool opened, const LinkError& error) {
                        if (attempt != attempt_) return;
                        connected_ = opened;
                        ShowIndicator(opened ? kIndicatorConnected : kIndicatorFailed, opened ? QString() : LinkErrorText(error));
                    });
}

void ConnectionPanel::ShowFoundLine(const ScanChoice& choice) {
    ShowInList(ComCBox, choice.port);
    if (choice.hit.setting.OnLine()) {
        ShowInList(cbxBaud, QString::number(choice.hit.setting.baud));
        ShowInList(cbxParity, QString::fromUtf8(ParityName(choice.hit.setting.parity)));
    }
    // The time-out the device was found with serves the connection too.
    if (choice.replyTimeoutMs != ChosenReplyTimeout().value_or(kNetworkReplyTimeoutMs))
        eTimeout->setText(QString::number(choice.replyTimeoutMs));
}

void ConnectionPanel::RestoreChoices(const WindowSettings& settings) {
    eTimeout->setText(QString::number(settings.Timeout));
    cbxBlocks->setChecked(settings.Blocks);
    ComCBox->setEditText(settings.Port);
    ShowInList(cbxBaud, settings.Baud);
    ShowInList(cbxParity, settings.Parity);
}

void ConnectionPanel::SaveChoices(WindowSettings& settings) const {
    settings.Timeout = ReplyTimeoutOfText(eTimeout->text());
    settings.Blocks = cbxBlocks->isChecked();
    settings.Port = PortText();
    settings.Baud = cbxBaud->currentText();
    settings.Parity = cbxParity->currentText();
}

void ConnectionPanel::CloseLink(std::function<void()> closed) {
    ++attempt_;
    connected_ = false;
    worker_.Disconnect(std::move(closed));
}

void ConnectionPanel::ShowIndicator(const QColor& colour, const QString& reason) {
    shConnect->SetColor(colour);
    // The tooltip tells why the square is red; other colours need no word.
    shConnect->setToolTip(reason);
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
