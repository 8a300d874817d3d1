/*
 * Turns key presses on the register tree into the view's signals and adjusts each cell's palette
 * through the delegate. keyPressEvent takes Enter and F2 for itself only outside an edit and with
 * a current row; every other key goes to QTreeView, and a change of current row is reported
 * afterwards. The delegate works on the style option after the base delegate has filled it from
 * the model.
 */
#include "ui/register_tree_view.h"

#include <QKeyEvent>

#include "ui/register_tree_model.h"

namespace kvb {

RegisterTreeView::RegisterTreeView(QWidget* parent) : QTreeView(parent) {
    setItemDelegate(new MarkKeepingDelegate(this));
}

void RegisterTreeView::keyPressEvent(QKeyEvent* event) {
    // Inside an editor Enter has to commit the edit, so the keys are taken only outside editing;
    // without a current row there is nothing to read or edit.
    if (state() != EditingState && currentIndex().isValid()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            emit enterPressed();
            return;
        case Qt::Key_F2:
            event->accept();
            emit editKeyPressed();
            return;
        default:
            break;
        }
    }
    // Taken before the base handler so a row change made by any navigation key is seen afterwards;
    // a key that leaves the same row current emits nothing.
    const QPersistentModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    if (currentIndex() != before) emit currentMovedByKeyboard();
}

void MarkKeepingDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant colour = index.data(Qt::ForegroundRole);
    // Cells without a model colour keep the style's palette untouched.
    if (!colour.isValid()) return;
    const bool enabled = option->state.testFlag(QStyle::State_Enabled);
    if (!enabled && !index.data(RegisterTreeModel::MarkRole).toBool()) {
        // The base delegate set the colour for every state; a disabled view shows none but marks.
        const QBrush grey = option->widget != nullptr ? option->widget->palette().brush(QPalette::Disabled, QPalette::Text)
                                                      : option->palette.brush(QPalette::Disabled, QPalette::Text);
        option->palette.setBrush(QPalette::Text, grey);
        option->palette.setBrush(QPalette::HighlightedText, grey);
        return;
    }
    // A selected row draws its text with HighlightedText, so giving that role the model colour
    // keeps the colour visible on the selection.
    option->palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(colour));
}

}  // namespace kvb
