/*
 * Presents a RegisterMap as a Qt item model with name, address and value columns. Each index
 * carries its RegisterNode as the internal pointer and the node's row. Colours and the mark role
 * come from the RecNode and WrittenNode indexes in WindowState. setData passes check changes
 * through onChecking_ and value edits through onEdited_, which the window uses to write registers.
 * Callers report value changes through NodeChanged and ChildrenChanged.
 */
#include "ui/register_tree_model.h"

#include <QColor>
#include <QString>

namespace kvb {

namespace {

QString ToQString(const std::u16string& text) {
    // Passes the length explicitly, so the string needs no terminating zero.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool HasCheckMark(const RegisterNode& node) { return node.checkType != kCheckNone; }

bool IsChecked(const RegisterNode& node) {
    return node.checkState == csCheckedNormal || node.checkState == csCheckedPressed;
}

}  // namespace

RegisterTreeModel::RegisterTreeModel(RegisterMap& map, const WindowState& state, QObject* parent)
    : QAbstractItemModel(parent), map_(map), state_(state) {}

RegisterNode* RegisterTreeModel::NodeAt(const QModelIndex& index) const {
    // An invalid index stands for the root and gives null.
    return index.isValid() ? static_cast<RegisterNode*>(index.internalPointer()) : nullptr;
}

QModelIndex RegisterTreeModel::IndexOf(const RegisterNode* node, int column) const {
    if (node == nullptr) return {};
    // Relies on node->row being the node's position among its siblings. A null node gives the
    // invalid root index.
    return createIndex(static_cast<int>(node->row), column, const_cast<RegisterNode*>(node));
}

const std::vector<std::unique_ptr<RegisterNode>>& RegisterTreeModel::Siblings(const RegisterNode& node) const {
    // Top-level nodes have no parent, so the map's top level holds their siblings.
    return node.parent != nullptr ? node.parent->children : map_.TopLevel();
}

void RegisterTreeModel::ChildrenChanged(const RegisterNode* parent) {
    const auto& children = parent != nullptr ? parent->children : map_.TopLevel();
    if (children.empty()) return;
    // One signal covers every child row, from the first child's name to the last child's value.
    emit dataChanged(IndexOf(children.front().get(), NameColumn), IndexOf(children.back().get(), ValueColumn));
}

void RegisterTreeModel::NodeChanged(const RegisterNode* node) {
    if (node != nullptr) emit dataChanged(IndexOf(node, NameColumn), IndexOf(node, ValueColumn));
}

// The old marked node is repainted too, but only once when the mark stays on the same node. A null
// node clears the mark.
void RegisterTreeModel::MoveMark(QPersistentModelIndex& mark, const RegisterNode* node) {
    const RegisterNode* const left = MarkedNode(mark);
    mark = IndexOf(node);
    if (left != node) NodeChanged(left);
    NodeChanged(node);
}

QModelIndex RegisterTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    const RegisterNode* parentNode = NodeAt(parent);
    // Only name-column indexes have children, as tree views expect.
    if (parent.isValid() && parent.column() != NameColumn) return {};
    const auto& children = parentNode != nullptr ? parentNode->children : map_.TopLevel();
    if (static_cast<std::size_t>(row) >= children.size()) return {};
    return createIndex(row, column, children[static_cast<std::size_t>(row)].get());
}

QModelIndex RegisterTreeModel::parent(const QModelIndex& child) const {
    const RegisterNode* node = NodeAt(child);
    return node != nullptr ? IndexOf(node->parent) : QModelIndex();
}

int RegisterTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(map_.TopLevel().size());
    if (parent.column() != NameColumn) return 0;
    // Safe to dereference: a valid index always carries a node.
    return static_cast<int>(NodeAt(parent)->children.size());
}

int RegisterTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

// For example, an RW register marked as written shows its value red and its other columns black. A
// read-only unmarked register gets no colour.
QVariant RegisterTreeModel::Foreground(const RegisterNode& node, int column) const {
    // Later rules override earlier ones.
    QVariant colour;
    if (node.descriptor.Access == u"RW") colour = column == AddressColumn ? QColor(0, 0, 128) : QColor(Qt::black);
    if (&node == MarkedNode(state_.RecNode) && column == ValueColumn) colour = QColor(0, 128, 0);
    if (&node == MarkedNode(state_.WrittenNode)) colour = column == ValueColumn ? QColor(255, 0, 0) : QColor(Qt::black);
    return colour;
}

bool RegisterTreeModel::IsMark(const RegisterNode& node, int column) const {
    return (&node == MarkedNode(state_.RecNode) && column == ValueColumn) || &node == MarkedNode(state_.WrittenNode);
}

QVariant RegisterTreeModel::data(const QModelIndex& index, int role) const {
    const RegisterNode* node = NodeAt(index);
    if (node == nullptr) return {};
    const RegisterDescriptor& d = node->descriptor;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn: return ToQString(d.Name);
        case AddressColumn: return ToQString(d.Address);
        default: return ToQString(d.Value);
        }
    case Qt::ForegroundRole: return Foreground(*node, index.column());
    case Qt::CheckStateRole:
        if (index.column() != NameColumn || !HasCheckMark(*node)) return {};
        // Both the normal and the pressed checked states count as checked.
        return IsChecked(*node) ? Qt::Checked : Qt::Unchecked;
    case RadioRole: return index.column() == NameColumn && node->checkType == kCheckRadio;
    case MarkRole: return IsMark(*node, index.column());
    // The map's description (a unit such as "[mA]" lives nowhere else) over the whole row.
    case Qt::ToolTipRole: return d.Description.empty() ? QVariant() : QVariant(ToQString(d.Description));
    default: return {};
    }
}

bool RegisterTreeModel::SetCheck(const QModelIndex& index, RegisterNode& node, bool checked) {
    // A radio button cannot be unchecked by clicking it: one of its group stays chosen.
    if (node.checkType == kCheckRadio && !checked) return false;
    const CheckState newState = checked ? csCheckedNormal : csUncheckedNormal;
    // When onChecking_ refuses, the check state does not change and the view keeps the old mark.
    if (onChecking_ && !onChecking_(node, newState)) return false;
    node.checkState = newState;
    if (node.checkType == kCheckRadio) {
        // Checking a radio unchecks its radio siblings and repaints all of the parent's rows,
        // since several may have changed.
        for (const auto& sibling : Siblings(node))
            if (sibling.get() != &node && sibling->checkType == kCheckRadio) sibling->checkState = csUncheckedNormal;
        ChildrenChanged(node.parent);
    } else {
        emit dataChanged(index, index, {Qt::CheckStateRole});
    }
    return true;
}

bool RegisterTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    RegisterNode* node = NodeAt(index);
    if (node == nullptr) return false;
    if (role == Qt::CheckStateRole && index.column() == NameColumn && HasCheckMark(*node))
        return SetCheck(index, *node, value.toInt() == Qt::Checked);
    // Only editable indexes take text, which flags limits to the value of an RW register.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;

    const QString text = value.toString();
    const std::u16string previous = node->descriptor.Value;
    // Unchanged text still reaches onEdited_, with changed false.
    const bool changed = text != ToQString(previous);
    if (changed) {
        node->descriptor.Value = text.toStdU16String();
        emit dataChanged(index, index);
    }
    if (onEdited_) onEdited_(*node, changed, previous);
    return true;
}

Qt::ItemFlags RegisterTreeModel::flags(const QModelIndex& index) const {
    const RegisterNode* node = NodeAt(index);
    if (node == nullptr) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == NameColumn && HasCheckMark(*node)) result |= Qt::ItemIsUserCheckable;
    // Only the value of a writable register is edited in place.
    if (index.column() == ValueColumn && AccessCodeOf(node->descriptor.Access) == kAccessRW)
        result |= Qt::ItemIsEditable;
    // Leaf rows tell the view it can skip the expand decoration.
    if (node->children.empty()) result |= Qt::ItemNeverHasChildren;
    return result;
}

QVariant RegisterTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn: return QStringLiteral("Rejestr");
    case AddressColumn: return QStringLiteral("Adres");
    case ValueColumn: return QStringLiteral("Wartość");
    default: return {};
    }
}

}  // namespace kvb
