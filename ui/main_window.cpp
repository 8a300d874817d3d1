#include "ui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include "regmap/errors.h"
#include "serial/serial_link.h"
#include "ui/radio_check_style.h"
#include "ui/screen_fit.h"
#include "ui/window_settings.h"

namespace kvb {

namespace {

// How long a close waits for the line's last answer before it lets it go.
constexpr int kCloseWaitMs = 900;

QFont WindowFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(15);
    return font;
}

}  // namespace

TForm1::TForm1(const ProgramFiles& files, QWidget* parent)
    : QWidget(parent), files_(files), worker_(std::make_unique<LineWorker>()) {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("kvb10cfg"));
    setFont(WindowFont());
    BuildLayout();
    ConnectSignals();
    SetUpRecorder();
    FormCreate();
}

TForm1::~TForm1() {
    // The children outlive this part of the window; none of their last signals may reach it.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
    // The worker's thread ends first (a walk stops before its next request); the link goes with it.
    worker_.reset();
}

ProgramFiles TForm1::FilesOfRunningProgram() {
    const std::filesystem::path directory = QCoreApplication::applicationDirPath().toStdString();
    const std::string name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    const UserFolders user = UserFoldersFromEnvironment();
    const InstallLayout installed = BuiltInstallLayout();
    if (IsInstalledCopy(directory, installed)) return InstalledProgramFiles(installed, name, user);
    return ProgramFilesFor(directory, name, user.configHome / "kvb10cfg");
}

void TForm1::SetMessagePresenter(MessagePresenter* presenter) {
    presenter_ = presenter != nullptr ? presenter : &defaultPresenter_;
}

void TForm1::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* root = new QHBoxLayout;
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    outer->addLayout(root, 1);
    StatusBar = Named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    btStop = Named(new QPushButton(QStringLiteral("Stop"), StatusBar), "btStop");
    btStop->setToolTip(QStringLiteral("Przerywa odczyt grupy (Esc)"));
    btStop->setEnabled(false);
    StatusBar->addPermanentWidget(btStop);
    outer->addWidget(StatusBar);

    Panel1 = Named(new QWidget(this), "Panel1");
    auto* panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    auto* panes = Named(new QSplitter(Qt::Horizontal, Panel1), "PaneSplitter");
    panes->setChildrenCollapsible(false);
    BuildTree();
    logPane_ = new LogPane(this);
    panes->addWidget(VT);
    panes->addWidget(logPane_);
    panes->setStretchFactor(0, 0);
    panes->setStretchFactor(1, 1);
    panes->setSizes({439, 800 - 439 - 8 - 265});
    panel1Layout->addWidget(panes, 1);
    auto* chartFrame = Named(new QFrame(Panel1), "Chart1");
    chartFrame->setFrameShape(QFrame::StyledPanel);
    Chart1 = chartFrame;
    Chart1->setFixedHeight(199);
    Chart1->hide();
    panel1Layout->addWidget(Chart1);
    root->addWidget(Panel1, 1);

    Panel2 = Named(new QWidget(this), "Panel2");
    Panel2->setFixedWidth(8);
    root->addWidget(Panel2);

    // The right-hand column scrolls when the window is lower than its three group boxes.
    auto* column = Named(new QScrollArea(this), "Panel3Scroll");
    column->setFixedWidth(265);
    column->setFrameShape(QFrame::NoFrame);
    column->setWidgetResizable(true);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Panel3 = Named(new QWidget, "Panel3");
    auto* panel3Layout = new QVBoxLayout(Panel3);
    panel3Layout->setContentsMargins(0, 4, 6, 4);
    panel3Layout->setSpacing(4);
    connection_ = new ConnectionPanel(Panel3, *worker_);
    transducer_ = new TransducerPanel(Panel3);
    recording_ = new RecordingPanel(Panel3);
    panel3Layout->addWidget(connection_);
    panel3Layout->addWidget(transducer_);
    panel3Layout->addWidget(recording_, 1);
    column->setWidget(Panel3);
    root->addWidget(column);

    HighlightTimer = Named(new QTimer(this), "HighlightTimer");
    HighlightTimer->setInterval(500);
    HighlightTimer->setSingleShot(true);
    RecordingTimer = Named(new QTimer(this), "RecordingTimer");
}

void TForm1::BuildTree() {
    VT = Named(new RegisterTreeView(this), "VT");
    treeModel_ = new RegisterTreeModel(map_, marks_, VT);
    VT->setModel(treeModel_);
    auto* style = new RadioCheckStyle;
    style->setParent(VT);
    VT->setStyle(style);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(15);
    VT->setFont(font);
    VT->setToolTip(QStringLiteral("Okno rejestrów"));
    VT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VT->setExpandsOnDoubleClick(false);
    VT->setSelectionMode(QAbstractItemView::SingleSelection);
    VT->setAllColumnsShowFocus(true);
    VT->setUniformRowHeights(true);
    VT->setRootIsDecorated(true);
    VT->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = VT->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    // A light selection, so the colours of a selected row's texts (navy, red, green) stay legible.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(198, 222, 246));
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    // While a recording holds the tree, its selected row is grey as the rest, the green mark legible.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(222, 222, 222));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, palette.color(QPalette::Disabled, QPalette::Text));
    VT->setPalette(palette);
    QHeaderView* header = VT->header();
    header->setFixedHeight(25);
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->resizeSection(RegisterTreeModel::NameColumn, 180);
    header->resizeSection(RegisterTreeModel::AddressColumn, 80);
    header->resizeSection(RegisterTreeModel::ValueColumn, 175);

    VT->setContextMenuPolicy(Qt::CustomContextMenu);
    VTMenu = Named(new QMenu(VT), "VTMenu");
    mnRejestracja = Named(VTMenu->addAction(QStringLiteral("Rejestracja")), "mnRejestracja");
    mnKalibracja = Named(VTMenu->addAction(QStringLiteral("Kalibracja")), "mnKalibracja");
    mnRejestracja->setVisible(false);
    mnKalibracja->setVisible(false);
}

void TForm1::ConnectSignals() {
    // Disconnecting, or finding the device gone, stops a recording before the port closes.
    connect(connection_, &ConnectionPanel::closing, this, [this] {
        if (marks_.Recording) recorder_->StopRecording();
    });
    connect(connection_, &ConnectionPanel::scanAsked, this, [this] { btScanClick(); });
    connect(transducer_, &TransducerPanel::deviceListEntered, this, [this] { cbxDeviceEnter(); });
    connect(transducer_, &TransducerPanel::deviceTypePicked, this, [this] { cbxDeviceSelect(); });
    connect(transducer_, &TransducerPanel::slaveAddressChanged, this, [this] { eSlaveChange(); });
    connect(transducer_, &TransducerPanel::resetClicked, this, [this] { btResetClick(); });
    connect(recording_, &RecordingPanel::valueTextChanged, this, [this] { eValChange(); });
    connect(recording_, &RecordingPanel::writeClicked, this, [this] { Button1Click(); });
    connect(HighlightTimer, &QTimer::timeout, this, [this] { HighlightTick(); });
    connect(btStop, &QPushButton::clicked, this, [this] { worker_->StopWalk(); });
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stop->setContext(Qt::WindowShortcut);
    connect(stop, &QShortcut::activated, this, [this] { worker_->StopWalk(); });
    ConnectWorker();

    // A click or double-click while the line is busy takes effect once it is idle, on its own row.
    connect(VT, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (!DeferWhileBusy([this, row = QPersistentModelIndex(index)] {
                if (!row.isValid()) return;
                VT->setCurrentIndex(row);
                VTClick();
            }))
            VTClick();
    });
    connect(VT, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!DeferWhileBusy([this, row = QPersistentModelIndex(index)] {
                if (row.isValid()) VTColumnDblClick(row);
            }))
            VTColumnDblClick(index);
    });
    connect(VT, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (RegisterNode* node = treeModel_->NodeAt(index)) VTExpanding(*node);
    });
    connect(VT, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (RegisterNode* node = treeModel_->NodeAt(index)) node->states &= ~kStateExpanded;
    });
    connect(VT, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowTreeMenu(at); });
    // The keyboard does what the mouse does: Enter reads as a double-click on the name, F2 edits as
    // one on the value, and moving to a row picks it as a click.
    connect(VT, &RegisterTreeView::enterPressed, this, [this] {
        const QPersistentModelIndex row = VT->currentIndex().siblingAtColumn(RegisterTreeModel::NameColumn);
        const auto read = [this, row] {
            if (row.isValid()) VTColumnDblClick(row);
        };
        if (!DeferWhileBusy(read)) read();
    });
    connect(VT, &RegisterTreeView::editKeyPressed, this, [this] {
        VTColumnDblClick(VT->currentIndex().siblingAtColumn(RegisterTreeModel::ValueColumn));
    });
    connect(VT, &RegisterTreeView::currentMovedByKeyboard, this, [this] { VTClick(); });
    treeModel_->SetCheckingHandler([this](RegisterNode& node, CheckState state) { return VTChecking(node, state); });
    treeModel_->SetEditedHandler([this](RegisterNode& node, bool changed, const std::u16string& previous) {
        if (changed) VTNewText(node, QString::fromStdU16String(node.descriptor.Value));
        // The write runs once the editor has closed: a message box shown while the editor still
        // commits would make it commit again.
        const unsigned generation = mapGeneration_;
        QTimer::singleShot(0, this, [this, generation, node = &node, previous] {
            if (generation == mapGeneration_) FinishEdit(node, previous);
        });
    });

    // "Wyczyść" also takes the calibration chart's bars away.
    connect(logPane_, &LogPane::cleared, this, [this] {
        recorder_->ClearCalibrationBars();
        Chart1->hide();
    });
    connect(logPane_, &LogPane::saveFailed, this, [this](const QString& error) { ShowError(error); });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        if (helpWindow_ != nullptr) helpWindow_->ShowWithin(screen()->availableGeometry());
    });
}

void TForm1::SetUpRecorder() {
    const RecordingParts parts{map_, *treeModel_, marks_, *logPane_, *this};
    const RecordingControls controls{recording_, VT, mnRejestracja, mnKalibracja, Chart1, RecordingTimer, Panel1};
    recorder_ = std::make_unique<Recorder>(parts, controls);
    CalibrationPlot = recorder_->CalibrationPlot;
}

void TForm1::FormCreate() {
    SetCalibrationView(false);
    // Real numbers are written with ',' everywhere; Qt's own conversions follow the same locale.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    marks_.GroupRead = false;

    treeModel_->BeginReplaceMap();
    map_.Clear();
    treeModel_->EndReplaceMap();
    HandMapToWorker();

    const WindowSettings settings = ReadWindowSettings(QString::fromStdString(files_.settingsFile.string()));
    if (settings.GeometryStored) {
        move(settings.Left, settings.Top);
        resize(settings.Width, settings.Height);
    } else {
        FitFirstRun();
    }
    // The tree fills its panel's height; the stored height is only carried on to the next run.
    recording_->RestoreChoices(settings);
    marks_.RecPeriod = RecordingPeriodOf(settings.Interval);
    transducer_->ShowSlaveAddress(settings.Slave);
    connection_->RestoreChoices(settings);

    logFormat = LogFormatSettings{};
    recorder_->ClearCalibrationCounts();
    logPane_->ResetLogPane();
    logPane_->SetSaveDirectory(QString::fromStdString(files_.saveDirectory.string()));
    recorder_->SetCsvDirectory(QString::fromStdString(files_.saveDirectory.string()));
    RestoreDeviceType(settings.Device);
}

void TForm1::FitFirstRun() {
    // The tree's columns, a log pane as wide, the right-hand column; the three group boxes' height.
    constexpr QSize kFirstRunSize(1120, 560);
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    setGeometry(CentredIn(kFirstRunSize, shownOn->availableGeometry().marginsRemoved(FrameMargins(*this))));
}

void TForm1::FormClose() {
    recorder_->ClearCalibrationCounts();
    connection_->Disconnect();

    WindowSettings settings;
    settings.Top = y();
    settings.Left = x();
    settings.Height = height();
    settings.Width = width();
    settings.Split = VT->height();
    recording_->SaveChoices(settings);
    settings.Slave = transducer_->SlaveAddress();
    connection_->SaveChoices(settings);
    settings.Device = transducer_->DeviceType();
    std::error_code ignored;
    std::filesystem::create_directories(files_.settingsFile.parent_path(), ignored);
    const QString settingsPath = QString::fromStdString(files_.settingsFile.string());
    if (const auto error = WriteWindowSettings(settingsPath, settings)) ShowError(*error);

    connection_->CloseLink();

    if (!logPane_->LogPaneEmpty()) {
        std::filesystem::create_directories(files_.logFile.parent_path(), ignored);
        if (const auto error = logPane_->SaveLogText(QString::fromStdString(files_.logFile.string()))) ShowError(*error);
    }
}

void TForm1::FinishLineWork() {
    if (marks_.Recording) recorder_->StopRecording();
    // Nothing more is begun and a walk stops; what the line still owes comes in, for a short
    // while at most, so the log written at close has it.
    worker_->Finish();
    const QDeadlineTimer patience(kCloseWaitMs);
    while (worker_->Busy() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    // A tick's read the worker dropped unbegun never reports: the run's closing line is owed anyway.
    recorder_->ReadEnded();
}

void TForm1::SetCalibrationView(bool on) {
    // The chart takes room only once a run has given it bars.
    Chart1->setVisible(on && !CalibrationPlot->Series1().empty());
    recording_->ShowCalibrationTitle(on);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        CloseScanForm();
        FinishLineWork();
        FormClose();
    }
    event->accept();
}

void TForm1::ShowError(const QString& message) { presenter_->ShowError(this, message); }

bool TForm1::RunAction(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const ActionRefused& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace kvb
