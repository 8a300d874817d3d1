#pragma once
// The register tree's view: the keys a user expects of it (Enter reads, F2 edits, arrows pick)
// reported as signals, and cell colours that stay visible on the selected row and grey out with
// the view.
#include <QStyledItemDelegate>
#include <QTreeView>

namespace kvb {

class RegisterTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit RegisterTreeView(QWidget* parent = nullptr);

signals:
    // Enter or Return on the current row, outside an edit.
    void enterPressed();
    // F2 on the current row, outside an edit.
    void editKeyPressed();
    // The arrows, Page Up/Down, Home or End made another row current.
    void currentMovedByKeyboard();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Paints the model's text colours (Qt::ForegroundRole) on the selected row too, so a mark is seen
// where the user's eyes are; in a disabled view only the marks (RegisterTreeModel::MarkRole) keep
// their colour and everything else greys out.
class MarkKeepingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace kvb
