/*
 * Builds the scan dialog's controls, turns their state into a ScanRequest and runs it on a
 * ScanRunner through a handshake with the window. Start checks the choices, parks the request in
 * waitingRequest_ and emits scanStarting; only PortFree, called once the window has let go of the
 * port, passes the request to the runner. The runner's progress, hits, skipped settings and end
 * come back over queued connections and update the controls on the dialog's thread. A device taken
 * during a scan waits in pendingChoice_ until Finished, so it is handed over only after the runner
 * has stopped.
 */
#include "ui/scan_dialog.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "connect/link_address.h"
#include "connect/scan_opener.h"
#include "regmap/number_text.h"
#include "scan/scan_results.h"
#include "serial/port_names.h"
#include "ui/form_widgets.h"
#include "ui/link_error_text.h"
#include "ui/scan_texts.h"

namespace kvb {
namespace {

// Same order as cbParities: the checkbox at index i stands for kParities[i] when Request collects
// the choices.
constexpr Parity kParities[] = {Parity::None, Parity::Even, Parity::Odd};
// Limits and defaults of both address spin boxes, so a fresh dialog covers the whole range 1 to
// 247.
constexpr int kFirstSlave = 1;
constexpr int kLastSlave = 247;
// Upper limit of the probe's register count spin box.
constexpr int kMostProbeRegisters = 125;
constexpr int kLongestReplyTimeoutMs = 10000;

bool Usual(std::uint32_t rate) {
    return std::find(std::begin(kUsualScanRates), std::end(kUsualScanRates), rate) != std::end(kUsualScanRates);
}

// Gives `fallback` whenever the text is not an integer. Prepare uses 0 and 1, values the spin
// boxes accept; ChosenProbe uses -1, which no spin box can hold, so a map probe with a non-numeric
// field never matches.
int IntegerOf(const std::u16string& text, int fallback) {
    std::int32_t value = 0;
    return TryParseIntegerText(text, value) ? value : fallback;
}

// The range is set before the value, because QSpinBox starts at 0 to 99 and would clamp, for
// example, 247 down to 99.
QSpinBox* SpinBox(QWidget* parent, const char* name, int low, int high, int value) {
    auto* box = Named(new QSpinBox(parent), name);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// The default chooser; an empty path, as when the user cancels, makes btSaveCsvClick do nothing.
QString DefaultCsvFile(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz wyniki szukania"), QStringLiteral("szukanie.csv"),
                                        QStringLiteral("Pliki CSV (*.csv);;Wszystkie pliki (*)"));
}

}  // namespace

ScanDialog::ScanDialog(QWidget* parent) : QDialog(parent), csvFileChooser_(DefaultCsvFile) {
    setObjectName("ScanForm");
    setWindowTitle(QStringLiteral("Szukaj urządzenia"));
    // Window-modal: while the scan holds the port, the main window cannot reopen it.
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildChoices());

    auto* buttons = new QHBoxLayout;
    btStart = Named(new QPushButton(QStringLiteral("Start"), this), "btStart");
    btStop = Named(new QPushButton(QStringLiteral("Stop"), this), "btStop");
    // Stop is enabled only by SetScanning(true).
    btStop->setEnabled(false);
    buttons->addWidget(btStart);
    buttons->addWidget(btStop);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    pbScan = Named(new QProgressBar(this), "pbScan");
    pbScan->setValue(0);
    lbProgress = Named(new QLabel(this), "lbProgress");
    layout->addWidget(pbScan);
    layout->addWidget(lbProgress);

    results_ = new ScanResultsModel(this);
    tvResults = Named(new QTreeView(this), "tvResults");
    tvResults->setModel(results_);
    tvResults->setRootIsDecorated(false);
    tvResults->setItemsExpandable(false);
    tvResults->setUniformRowHeights(true);
    tvResults->setAllColumnsShowFocus(true);
    tvResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvResults->setMinimumHeight(140);
    tvResults->header()->setStretchLastSection(false);
    tvResults->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvResults->header()->setSectionResizeMode(ScanResultsModel::AnswerColumn, QHeaderView::Stretch);
    layout->addWidget(tvResults, 1);

    lbScanStatus = Named(new QLabel(this), "lbScanStatus");
    lbScanStatus->setWordWrap(true);
    layout->addWidget(lbScanStatus);

    auto* bottom = new QHBoxLayout;
    btSaveCsv = Named(new QPushButton(QStringLiteral("Zapisz CSV…"), this), "btSaveCsv");
    // Enabled by SetScanning once a finished scan has left results.
    btSaveCsv->setEnabled(false);
    btClose = Named(new QPushButton(QStringLiteral("Zamknij"), this), "btClose");
    bottom->addWidget(btSaveCsv);
    bottom->addStretch(1);
    bottom->addWidget(btClose);
    layout->addLayout(bottom);

    connect(btStart, &QPushButton::clicked, this, [this] { btStartClick(); });
    connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
    connect(btSaveCsv, &QPushButton::clicked, this, [this] { btSaveCsvClick(); });
    // reject goes through done, which drops a waiting scan or stops a running one.
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvResults, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { ResultDblClick(index); });
    // Enter in a field starts the scan; on a result it takes the device, as a double-click does.
    btStart->setDefault(true);
    // The filter catches Enter on a result before the default button can start another scan.
    tvResults->installEventFilter(this);
    ConnectRunner();
    resize(620, 640);
}

ScanDialog::~ScanDialog() = default;

QWidget* ScanDialog::BuildChoices() {
    choices_ = new QWidget(this);
    auto* form = new QFormLayout(choices_);
    form->setContentsMargins(0, 0, 0, 0);
    cbxScanPort = EditableList(choices_, "cbxScanPort");
    // The filter refreshes the port list when the user opens or enters it.
    cbxScanPort->installEventFilter(this);
    cbxScanPort->setToolTip(QStringLiteral("Port szeregowy, albo tcp://HOST[:PORT] lub rtu+tcp://HOST:PORT "
                                           "(w sieci sprawdzane są tylko adresy)"));
    // Every edit of the port text decides again whether the rate and parity choices apply.
    connect(cbxScanPort, &QComboBox::editTextChanged, this, [this] { PortTextChanged(); });
    form->addRow(QStringLiteral("Port:"), cbxScanPort);
    form->addRow(BuildLineChoices());

    auto* addresses = new QHBoxLayout;
    seFirstAddress = SpinBox(choices_, "seFirstAddress", kFirstSlave, kLastSlave, kFirstSlave);
    seLastAddress = SpinBox(choices_, "seLastAddress", kFirstSlave, kLastSlave, kLastSlave);
    addresses->addWidget(new QLabel(QStringLiteral("od"), choices_));
    addresses->addWidget(seFirstAddress);
    addresses->addWidget(new QLabel(QStringLiteral("do"), choices_));
    addresses->addWidget(seLastAddress);
    addresses->addStretch(1);
    form->addRow(QStringLiteral("Adresy:"), addresses);
    form->addRow(QStringLiteral("Zapytanie:"), BuildProbeChoices());

    auto* timeout = new QHBoxLayout;
    seScanTimeout = SpinBox(choices_, "seScanTimeout", 1, kLongestReplyTimeoutMs, 40);
    seScanTimeout->setToolTip(QStringLiteral("Czas oczekiwania na początek odpowiedzi; do niego dochodzi czas "
                                             "przesłania ramek przy danej szybkości"));
    timeout->addWidget(seScanTimeout);
    timeout->addWidget(new QLabel(QStringLiteral("ms"), choices_));
    timeout->addStretch(1);
    form->addRow(QStringLiteral("Czas odp.:"), timeout);

    cbFirstOnly = Named(new QCheckBox(QStringLiteral("Zatrzymaj po pierwszym znalezionym urządzeniu"), choices_),
                        "cbFirstOnly");
    form->addRow(cbFirstOnly);
    return choices_;
}

QWidget* ScanDialog::BuildLineChoices() {
    // The rate and parity choices, left out together on a network link.
    lineChoices_ = new QWidget(choices_);
    auto* form = new QFormLayout(lineChoices_);
    form->setContentsMargins(0, 0, 0, 0);
    auto* rates = new QGridLayout;
    // Four checkboxes per grid row: index 5, for example, goes to row 1, column 1.
    for (std::size_t i = 0; i < cbRates.size(); ++i) {
        const QString rate = QString::number(kScanRates[i]);
        // Each object name is "cbRate" followed by the rate's digits.
        cbRates[i] = Named(new QCheckBox(rate, lineChoices_), ("cbRate" + rate.toStdString()).c_str());
        cbRates[i]->setChecked(Usual(kScanRates[i]));
        rates->addWidget(cbRates[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
    form->addRow(QStringLiteral("Szybkości:"), rates);
    auto* parities = new QHBoxLayout;
    for (std::size_t i = 0; i < cbParities.size(); ++i) {
        const QString name = QString::fromUtf8(ParityName(kParities[i]));
        cbParities[i] = Named(new QCheckBox(name, lineChoices_), ("cbParity_" + name.toStdString()).c_str());
        // Every parity starts checked.
        cbParities[i]->setChecked(true);
        parities->addWidget(cbParities[i]);
    }
    parities->addStretch(1);
    form->addRow(QStringLiteral("Parzystości:"), parities);
    return lineChoices_;
}

QWidget* ScanDialog::BuildProbeChoices() {
    auto* probe = new QWidget(choices_);
    auto* row = new QHBoxLayout(probe);
    row->setContentsMargins(0, 0, 0, 0);
    // The probe may start at any 16-bit register address.
    seProbeAddress = SpinBox(probe, "seProbeAddress", 0, 0xFFFF, 0);
    seProbeCount = SpinBox(probe, "seProbeCount", 1, kMostProbeRegisters, 1);
    lbProbe = Named(new QLabel(probe), "lbProbe");
    row->addWidget(new QLabel(QStringLiteral("odczyt (funkcja 3) od rejestru"), probe));
    row->addWidget(seProbeAddress);
    row->addWidget(new QLabel(QStringLiteral("liczba"), probe));
    row->addWidget(seProbeCount);
    row->addWidget(lbProbe, 1);
    // Changing either field can make the probe match the map's register or stop matching it, so
    // the origin label is redrawn.
    for (QSpinBox* box : {seProbeAddress, seProbeCount})
        connect(box, &QSpinBox::valueChanged, this, [this] { ShowProbeOrigin(); });
    return probe;
}

void ScanDialog::ConnectRunner() {
    // Queued: the runner reports from the scan's thread, and only this thread touches the controls.
    connect(&runner_, &ScanRunner::probing, this, [this](const ScanProgress& p) {
        // The maximum is set on every report, so the bar follows whatever total the runner gives.
        pbScan->setMaximum(static_cast<int>(p.probesTotal));
        pbScan->setValue(static_cast<int>(p.probesDone));
        lbProgress->setText(ProgressText(p));
    }, Qt::QueuedConnection);
    connect(&runner_, &ScanRunner::found, this, [this](const ScanHit& hit) {
        results_->Add(hit);
        // Rows are appended in the order the runner finds them, and the view follows the newest
        // one.
        tvResults->scrollToBottom();
    }, Qt::QueuedConnection);
    connect(&runner_, &ScanRunner::settingSkipped, this, [this](const ScanSetting& setting, const LinkError& why) {
        // A setting not on a serial line gets no prefix, so the message shows only the error.
        const QString where = setting.OnLine() ? QString::fromStdString(SettingText(setting)) + QStringLiteral(": ") : QString();
        lbScanStatus->setText(QStringLiteral("Pominięto %1%2").arg(where, LinkErrorText(why)));
    }, Qt::QueuedConnection);
    connect(&runner_, &ScanRunner::finished, this, [this](const ScanSummary& summary) { Finished(summary); },
            Qt::QueuedConnection);
}

void ScanDialog::Prepare(const ScanStart& start) {
    // While a scan runs the dialog keeps the choices that scan was started with.
    if (Scanning()) return;
    // The port list is refreshed while any text already typed in the field stays.
    ReplaceEntriesKeepingText(cbxScanPort, SplitCommaText(ComListPorts()));
    // "odłączony" or nothing names no port: the dialog keeps the one it had.
    if (!start.port.isEmpty() && start.port != QStringLiteral("odłączony")) ShowInList(cbxScanPort, start.port);
    // Kept so ChosenProbe and ShowProbeOrigin can compare the fields with the map's register
    // later.
    mapProbe_ = start.probe;
    probeOrigin_ = start.probeOrigin;
    // A non-numeric address shows as 0 and a non-numeric count as 1.
    seProbeAddress->setValue(IntegerOf(mapProbe_.target.Address, 0));
    seProbeCount->setValue(IntegerOf(mapProbe_.target.Count, 1));
    seScanTimeout->setValue(start.replyTimeoutMs);
    // Called directly because probeOrigin_ changes without any spin box signal, and setValue emits
    // nothing when the value stays the same.
    ShowProbeOrigin();
    // Likewise the port text may be unchanged, so the line choices are enabled or disabled here.
    PortTextChanged();
}

bool ScanDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbxScanPort && EntersList(cbxScanPort, event))
        ReplaceEntriesKeepingText(cbxScanPort, SplitCommaText(ComListPorts()));
    if (watched == tvResults && event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        // Consumed, so the Enter on a result does not also press the default Start button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ResultDblClick(tvResults->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ScanDialog::PortTextChanged() {
    // A network link address disables rate and parity; Request then plans a single setting.
    lineChoices_->setEnabled(!IsNetworkLink(cbxScanPort->currentText().toStdString()));
}

// The map's probe is returned whole, with its name and data type, only while both fields still
// equal its address and count. Example: with map Address "100" and Count "2", the fields 100 and 2
// give mapProbe_, while 100 and 3 give a new probe with Address "100", Count "3" and type HEX.
ScanProbe ScanDialog::ChosenProbe() const {
    const int address = seProbeAddress->value();
    const int count = seProbeCount->value();
    if (address == IntegerOf(mapProbe_.target.Address, -1) && count == IntegerOf(mapProbe_.target.Count, -1))
        return mapProbe_;
    // Not the map's register: its words as they come.
    ScanProbe probe;
    probe.target.Address = DecimalText(address);
    probe.target.Count = DecimalText(count);
    // A single register is read as WORD, several as raw HEX words.
    probe.target.DataType = count == 1 ? u"WORD" : u"HEX";
    return probe;
}

void ScanDialog::ShowProbeOrigin() {
    // The label appears only with a known map file and a chosen probe carrying the map's non-empty
    // name.
    const bool fromMap = !probeOrigin_.isEmpty() && ChosenProbe().target.Name == mapProbe_.target.Name &&
                         !mapProbe_.target.Name.empty();
    lbProbe->setText(fromMap ? QStringLiteral("(%1 z mapy %2)").arg(QString::fromStdU16String(mapProbe_.target.Name), probeOrigin_)
                             : QString());
}

std::optional<ScanRequest> ScanDialog::Request(QString& error) const {
    ScanRequest request;
    // The checks run in this order: address range, then plan, then port; the first failure is the
    // one reported.
    if (seFirstAddress->value() > seLastAddress->value()) {
        error = QStringLiteral("Adres początkowy jest większy niż końcowy.");
        return std::nullopt;
    }
    // Inclusive range: 1 to 3 gives addresses 1, 2 and 3. The cast cannot lose bits because the
    // spin boxes stop at 247.
    for (int a = seFirstAddress->value(); a <= seLastAddress->value(); ++a)
        request.addresses.push_back(static_cast<std::uint8_t>(a));
    if (!lineChoices_->isEnabled()) {
        // One default setting stands for the network link, so this branch never yields an empty
        // plan.
        request.plan = {ScanSetting{}};
    } else {
        std::vector<std::uint32_t> rates;
        std::vector<Parity> parities;
        for (std::size_t i = 0; i < cbRates.size(); ++i)
            if (cbRates[i]->isChecked()) rates.push_back(kScanRates[i]);
        for (std::size_t i = 0; i < cbParities.size(); ++i)
            if (cbParities[i]->isChecked()) parities.push_back(kParities[i]);
        // Whatever rates and parities are checked, any selection that yields an empty plan is
        // refused just below.
        request.plan = OrderedScanPlan(rates, parities);
    }
    if (request.plan.empty()) {
        error = QStringLiteral("Zaznacz co najmniej jedną szybkość i jedną parzystość.");
        return std::nullopt;
    }
    if (cbxScanPort->currentText().isEmpty()) {
        error = QStringLiteral("Wybierz port.");
        return std::nullopt;
    }
    request.probe = ChosenProbe();
    // The cast fits because the spin box stops at 10000.
    request.replyTimeoutMs = static_cast<std::uint16_t>(seScanTimeout->value());
    request.stopAtFirst = cbFirstOnly->isChecked();
    return request;
}

void ScanDialog::btStartClick() {
    // Scanning covers a request waiting for the port, and running covers a runner thread that is
    // still alive.
    if (Scanning() || runner_.running()) return;
    QString error;
    std::optional<ScanRequest> request = Request(error);
    if (!request) {
        lbScanStatus->setText(error);
        return;
    }
    // The previous results and any choice still pending from the last scan are dropped before the
    // new one.
    results_->Clear();
    pendingChoice_.reset();
    // Port and time-out are captured at Start, so a device taken from the results carries the
    // values it was found with.
    scannedPort_ = cbxScanPort->currentText();
    scannedTimeoutMs_ = request->replyTimeoutMs;
    pbScan->setValue(0);
    lbProgress->clear();
    lbScanStatus->setText(QStringLiteral("Szukanie…"));
    // Held until PortFree; Stop or closing the dialog can still drop it.
    waitingRequest_ = std::move(request);
    SetScanning(true);
    // The scan starts once the window has let go of the port (PortFree).
    emit scanStarting();
}

void ScanDialog::PortFree() {
    // A PortFree arriving after the waiting request was cancelled does nothing.
    if (!waitingRequest_) return;
    ScanRequest request = std::move(*waitingRequest_);
    waitingRequest_.reset();
    // The request is moved out and reset first, so a second PortFree cannot start a second scan.
    runner_.start(std::move(request), ScanOpenerFor(scannedPort_.toStdString(), scannedTimeoutMs_));
}

void ScanDialog::btStopClick() {
    // Before PortFree no runner has started, so dropping the request is enough; otherwise the
    // runner is asked to stop and Finished resets the controls later.
    if (CancelWaitingScan()) return;
    runner_.stop();
}

bool ScanDialog::CancelWaitingScan() {
    if (!waitingRequest_) return false;
    waitingRequest_.reset();
    SetScanning(false);
    lbScanStatus->clear();
    return true;
}

void ScanDialog::SetScanning(bool scanning) {
    scanning_ = scanning;
    choices_->setEnabled(!scanning);
    btStart->setEnabled(!scanning);
    btStop->setEnabled(scanning);
    // Saving stays off during a scan and also when the last scan found nothing.
    btSaveCsv->setEnabled(!scanning && results_->rowCount() > 0);
}

void ScanDialog::Finished(const ScanSummary& summary) {
    SetScanning(false);
    // The bar is filled only when the scan ran to its end; a stopped scan keeps the progress it
    // reached.
    if (summary.end == ScanEnd::Done) pbScan->setValue(pbScan->maximum());
    lbScanStatus->setText(SummaryText(summary));
    // A device taken during the scan is handed over now that the runner has finished and let the
    // port go.
    if (!pendingChoice_) return;
    const ScanChoice choice = *pendingChoice_;
    pendingChoice_.reset();
    emit deviceChosen(choice);
    accept();
}

void ScanDialog::ResultDblClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    const ScanHit& hit = results_->Hit(index.row());
    // Noise rows carry no device, so nothing is chosen and the reason is shown instead.
    if (!hit.Device()) {
        lbScanStatus->setText(QStringLiteral("To szum, nie urządzenie: nie ma z czym się połączyć."));
        return;
    }
    const ScanChoice choice{hit, scannedPort_, scannedTimeoutMs_};
    // The choice waits for Finished; stopping the runner brings that end sooner.
    if (Scanning()) {
        // The scan holds the port: the window takes it once the scan has let it go.
        pendingChoice_ = choice;
        runner_.stop();
        return;
    }
    emit deviceChosen(choice);
    accept();
}

void ScanDialog::btSaveCsvClick() {
    const QString path = csvFileChooser_(this);
    if (path.isEmpty()) return;
    // Truncation replaces an existing file; binary mode writes the bytes exactly as WriteScanCsv
    // produces them.
    std::ofstream out(std::filesystem::path(path.toStdString()), std::ios::binary | std::ios::trunc);
    if (out) {
        WriteScanCsv(out, results_->Hits());
        out.flush();
    }
    // The stream is tested after writing, so a failed open and a failed write give the same
    // message.
    lbScanStatus->setText(out ? QStringLiteral("Zapisano %1.").arg(path) : QStringLiteral("Nie można zapisać pliku %1.").arg(path));
}

void ScanDialog::done(int result) {
    // Closed during a scan: the scan ends before its next probe and lets the port go.
    if (!CancelWaitingScan()) runner_.stop();
    // Closing without accepting drops a device taken while the scan was stopping, so the coming
    // Finished hands nothing over.
    if (result == QDialog::Rejected) pendingChoice_.reset();
    QDialog::done(result);
}

}  // namespace kvb
