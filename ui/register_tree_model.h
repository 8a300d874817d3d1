#pragma once
// The register tree as a Qt item model. The RegisterMap stays the one source of truth: an index's
// internal pointer is its RegisterNode and its row is the node's row, so the model only translates.
#include <QAbstractItemModel>
#include <functional>

#include "regmap/register_model.h"
#include "ui/window_state.h"

namespace kvb {

class RegisterTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, AddressColumn = 1, ValueColumn = 2, ColumnCount = 3 };
    // True for an option drawn as a radio button.
    static constexpr int RadioRole = Qt::UserRole + 1;
    // True where the cell's colour marks the recorded or the just-written register.
    static constexpr int MarkRole = Qt::UserRole + 2;

    // Asked before a check mark changes (the new state given); the change goes ahead when it
    // returns true and is refused otherwise.
    using CheckingHandler = std::function<bool(RegisterNode&, CheckState)>;
    // An accepted edit of a value cell; `changed` tells whether the text differs from `previous`.
    using EditedHandler = std::function<void(RegisterNode&, bool changed, const std::u16string& previous)>;

    RegisterTreeModel(RegisterMap& map, const WindowState& state, QObject* parent = nullptr);

    void SetCheckingHandler(CheckingHandler handler) { onChecking_ = std::move(handler); }
    void SetEditedHandler(EditedHandler handler) { onEdited_ = std::move(handler); }

    RegisterNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const RegisterNode* node, int column = NameColumn) const;

    // The map is about to be replaced or has been: every index becomes invalid in between.
    void BeginReplaceMap() { beginResetModel(); }
    void EndReplaceMap() { endResetModel(); }
    // The texts or check marks of these nodes' children changed outside the model.
    void ChildrenChanged(const RegisterNode* parent);
    // The node's texts, check mark or colours changed outside the model (none: nothing).
    void NodeChanged(const RegisterNode* node);
    // Puts `mark` on `node` (none: takes it off); the rows it leaves and reaches show it anew.
    void MoveMark(QPersistentModelIndex& mark, const RegisterNode* node);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<std::unique_ptr<RegisterNode>>& Siblings(const RegisterNode& node) const;
    QVariant Foreground(const RegisterNode& node, int column) const;
    bool IsMark(const RegisterNode& node, int column) const;
    bool SetCheck(const QModelIndex& index, RegisterNode& node, bool checked);

    RegisterMap& map_;
    const WindowState& state_;
    CheckingHandler onChecking_;
    EditedHandler onEdited_;
};

}  // namespace kvb
