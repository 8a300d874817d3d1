/*
 * Builds the recording group box: a period field, a read-only register field with a checkable
 * record button, a value field with "Zapisz", and the CSV check box plus two hidden check boxes,
 * laid out in a three-column grid. The main window fills and enables these controls through the
 * public methods. The connects turn the user's clicks and edits into the panel's own signals.
 * RestoreChoices and SaveChoices carry the period and the CSV choice to and from WindowSettings.
 */
#include "ui/recording_panel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/form_widgets.h"
#include "ui/window_settings.h"

namespace kvb {

namespace {

const QColor kMaroon(128, 0, 0);

// Fields the program fills for the user: maroon text, also while disabled.
QLineEdit* MaroonField(QLineEdit* field) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Active, QPalette::Text, kMaroon);
    palette.setColor(QPalette::Inactive, QPalette::Text, kMaroon);
    palette.setColor(QPalette::Disabled, QPalette::Text, kMaroon);
    field->setPalette(palette);
    field->setEnabled(false);
    return field;
}

}  // namespace

RecordingPanel::RecordingPanel(QWidget* parent) : QGroupBox(QStringLiteral(" "), parent) {
    setObjectName("GroupBox1");
    // The period starts at 1000 ms until RestoreChoices puts in the saved one.
    ePeriod = MaroonField(Named(new QLineEdit(QStringLiteral("1000"), this), "ePeriod"));
    eNode = MaroonField(Named(new QLineEdit(this), "eNode"));
    // Read-only as well as disabled: nothing in this file enables it, and even enabled it would
    // take no typing.
    eNode->setReadOnly(true);
    spbRec = Named(new QToolButton(this), "spbRec");
    spbRec->setText(QStringLiteral(">"));
    spbRec->setCheckable(true);
    // The button stays disabled until AllowRecording enables it for a register that can be
    // recorded.
    spbRec->setEnabled(false);
    spbRec->setFixedWidth(36);
    eVal = MaroonField(Named(new QLineEdit(this), "eVal"));
    Button1 = Named(new QPushButton(QStringLiteral("Zapisz"), this), "Button1");
    Button1->setEnabled(false);
    Button1->setFixedWidth(72);
    cbCal = Named(new QCheckBox(QStringLiteral("Kalibracja"), this), "cbCal");
    cbCal->hide();
    cbxSingleReg = Named(new QCheckBox(QStringLiteral("SingleReg"), this), "cbxSingleReg");
    // Checked and hidden, so SingleRegisterWrites is true unless code changes it.
    cbxSingleReg->setChecked(true);
    cbxSingleReg->hide();
    cbCsv = Named(new QCheckBox(QStringLiteral("CSV"), this), "cbCsv");
    cbCsv->setToolTip(QStringLiteral("Rejestracja zapisuje też plik CSV"));
    LayOutControls();

    // QToolButton::clicked comes from user input, not from setChecked. That is why SetRecordButton
    // emits no recordClicked.
    connect(spbRec, &QToolButton::clicked, this, &RecordingPanel::recordClicked);
    // editingFinished fires on Enter or when the field loses focus, not on each keystroke.
    connect(ePeriod, &QLineEdit::editingFinished, this, &RecordingPanel::periodEdited);
    connect(eVal, &QLineEdit::textChanged, this, &RecordingPanel::valueTextChanged);
    connect(Button1, &QPushButton::clicked, this, &RecordingPanel::writeClicked);
}

void RecordingPanel::LayOutControls() {
    QGridLayout* grid = ColumnGrid(this);
    auto* period = new QHBoxLayout;
    period->setSpacing(4);
    period->addWidget(ePeriod, 1);
    period->addWidget(new QLabel(QStringLiteral("ms"), this));
    grid->addWidget(NavyLabel(QStringLiteral("Okres:"), this), 0, 0);
    grid->addLayout(period, 0, 1);
    grid->addWidget(cbCsv, 0, 2);
    grid->addWidget(NavyLabel(QStringLiteral("Rejestr:"), this), 1, 0);
    grid->addWidget(eNode, 1, 1);
    grid->addWidget(spbRec, 1, 2);
    grid->addWidget(NavyLabel(QStringLiteral("Wartość:"), this), 2, 0);
    grid->addWidget(eVal, 2, 1);
    grid->addWidget(Button1, 2, 2);
    // The empty fourth row takes the spare height, keeping the three rows at the top.
    grid->setRowStretch(3, 1);
}

void RecordingPanel::ShowRegister(const QString& name) {
    eNode->setText(name);
    // Cursor position 0 scrolls a long name so its beginning is visible.
    eNode->setCursorPosition(0);
}

void RecordingPanel::ShowValue(const QString& text) {
    eVal->setText(text);
    eVal->setCursorPosition(0);
}

void RecordingPanel::AllowWriting(bool writable) {
    eVal->setEnabled(writable);
    // "Zapisz" needs both write permission and a value. For example, writable with an empty field
    // leaves it disabled until text is typed.
    Button1->setEnabled(writable && !eVal->text().isEmpty());
}

void RecordingPanel::AllowRecording(bool recordable) {
    spbRec->setEnabled(recordable);
    ePeriod->setEnabled(recordable);
}

// Releasing the hold re-enables the period only if the record button is enabled. The period
// therefore stays disabled for a register that cannot be recorded.
void RecordingPanel::HoldPeriod(bool held) { ePeriod->setEnabled(!held && spbRec->isEnabled()); }

void RecordingPanel::ShowCalibrationTitle(bool on) {
    setTitle(on ? QStringLiteral(" Kalibracja ") : QStringLiteral(" "));
}

void RecordingPanel::RestoreChoices(const WindowSettings& settings) {
    ePeriod->setText(settings.Interval);
    cbCsv->setChecked(settings.Csv);
}

void RecordingPanel::SaveChoices(WindowSettings& settings) const {
    settings.Interval = ePeriod->text();
    settings.Csv = cbCsv->isChecked();
}

}  // namespace kvb
