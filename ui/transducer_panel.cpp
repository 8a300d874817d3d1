/*
 * Builds the "Przetwornik" group box: an editable type list, a slave address field preset to "1"
 * and a reset button on a two-row grid. The user's actions come back as the panel's own signals.
 * The Show methods set text without checking it.
 */
#include "ui/transducer_panel.h"

#include "ui/form_widgets.h"

namespace kvb {

TransducerPanel::TransducerPanel(QWidget* parent) : QGroupBox(QStringLiteral(" Przetwornik "), parent) {
    setObjectName("GroupBox2");
    setFixedHeight(152);
    cbxDevice = EditableList(this, "cbxDevice");
    eSlave = Named(new QLineEdit(QStringLiteral("1"), this), "eSlave");
    btReset = Named(new QPushButton(QStringLiteral("Reset"), this), "btReset");

    QGridLayout* grid = ColumnGrid(this);
    grid->addWidget(NavyLabel(QStringLiteral("Typ:"), this), 0, 0);
    grid->addWidget(cbxDevice, 0, 1, 1, 2);
    grid->addWidget(NavyLabel(QStringLiteral("Adres:"), this), 1, 0);
    grid->addWidget(eSlave, 1, 1);
    grid->addWidget(btReset, 1, 2);

    // The panel watches the combo box's events so that entering its list can be signalled;
    // EntersList decides which events count.
    cbxDevice->installEventFilter(this);
    connect(cbxDevice, &QComboBox::activated, this, &TransducerPanel::deviceTypePicked);
    connect(eSlave, &QLineEdit::textChanged, this, &TransducerPanel::slaveAddressChanged);
    connect(btReset, &QPushButton::clicked, this, &TransducerPanel::resetClicked);
}

void TransducerPanel::OfferDeviceTypes(const std::vector<std::string>& types) {
    // The list's entries are replaced while the text being edited stays.
    ReplaceEntriesKeepingText(cbxDevice, types);
}

void TransducerPanel::ShowDeviceType(const QString& type) { cbxDevice->setEditText(type); }

void TransducerPanel::ShowSlaveAddress(const QString& address) { eSlave->setText(address); }

bool TransducerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbxDevice && EntersList(cbxDevice, event)) emit deviceListEntered();
    // The signal never consumes the event; the base class decides whether it goes on to the combo
    // box.
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace kvb
