#pragma once
// Small builders shared by the window's panels: named controls, navy labels, column group boxes.
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <string>
#include <vector>

namespace kvb {

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* NavyLabel(const QString& text, QWidget* parent);

// The layout of a group box of the right-hand column: labels, stretching fields and buttons.
QGridLayout* ColumnGrid(QGroupBox* box);

// The lists take typed text too; it counts at the next pick and never becomes an entry.
QComboBox* EditableList(QWidget* parent, const char* name, const QStringList& entries = {}, int shown = -1);

// Replaces the entries of an editable list; the text shown stays as it was, listed or not.
void ReplaceEntriesKeepingText(QComboBox* list, const std::vector<std::string>& entries);

// Whether `event` is the user entering `list`: focus coming into it from elsewhere, or a press on
// it that the focus has not reached yet (an inactive window gives the focus only after the press).
// Focus that comes back from the list's own pop-up is not, nor anything while that pop-up is
// open: rebuilding the entries then would lose the entry just picked.
bool EntersList(const QComboBox* list, const QEvent* event);

// Shows `text` in the editable list: as its entry when one has that text, else as typed.
void ShowInList(QComboBox* list, const QString& text);

}  // namespace kvb
