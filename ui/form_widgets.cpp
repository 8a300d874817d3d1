/*
 * Builds the small controls the panels share: navy labels, a grid whose second column takes the
 * spare width, and editable combo boxes whose entries can be swapped or matched to a text without
 * losing what is typed. EntersList reads a focus or press event so a caller can refresh a list's
 * entries before the user works in it.
 */
#include "ui/form_widgets.h"

#include <QAbstractItemView>
#include <QFocusEvent>

namespace kvb {

namespace {

const QColor kNavy(0, 0, 128);

}  // namespace

QLabel* NavyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kNavy);
    label->setPalette(palette);
    return label;
}

QGridLayout* ColumnGrid(QGroupBox* box) {
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    return grid;
}

QComboBox* EditableList(QWidget* parent, const char* name, const QStringList& entries, int shown) {
    auto* list = Named(new QComboBox(parent), name);
    list->setEditable(true);
    // NoInsert stops Enter from adding the typed text as a new entry.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(entries);
    list->setCurrentIndex(shown);
    return list;
}

void ReplaceEntriesKeepingText(QComboBox* list, const std::vector<std::string>& entries) {
    const QString shown = list->currentText();
    // Clearing and refilling emit no index or text signals to listeners.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& entry : entries) list->addItem(QString::fromStdString(entry));
    // findText gives -1 for an unlisted text, which leaves no entry current; setEditText then puts
    // the old text back in either case.
    list->setCurrentIndex(list->findText(shown));
    list->setEditText(shown);
}

void ShowInList(QComboBox* list, const QString& text) {
    const int entry = list->findText(text);
    if (entry >= 0)
        list->setCurrentIndex(entry);
    else
        list->setEditText(text);
}

bool EntersList(const QComboBox* list, const QEvent* event) {
    // While the pop-up is open, no event counts as entering.
    if (list->view()->isVisible()) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            return static_cast<const QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
        case QEvent::MouseButtonPress:
            // A press the focus has not reached yet: the window is not active, so the focus comes
            // only after the press has opened the pop-up, which needs its entries now.
            return !list->hasFocus();
        default:
            return false;
    }
}

}  // namespace kvb
