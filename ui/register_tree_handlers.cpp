// The register tree: picking, reading and writing registers, in-place edits, options, colours.
#include "regmap/errors.h"
#include "ui/main_window.h"

namespace kvb {

namespace {

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// Null when the tree has no current index or the index holds no node.
RegisterNode* TForm1::FocusedNode() const { return treeModel_->NodeAt(VT->currentIndex()); }

void TForm1::FocusNode(const RegisterNode* node) {
    const QModelIndex index = treeModel_->IndexOf(node);
    if (index.isValid()) VT->setCurrentIndex(index);
}

// Copies each node's flags onto the view: rows without kStateVisible are hidden, and nodes with
// kStateExpanded and children are expanded.
void TForm1::ApplyNodeFlags() {
    map_.ForEachNode([this](RegisterNode& node) {
        const QModelIndex index = treeModel_->IndexOf(&node);
        VT->setRowHidden(index.row(), index.parent(), !node.HasState(kStateVisible));
        if (node.HasState(kStateExpanded) && !node.children.empty()) VT->expand(index);
    });
}

// CurNode and CurDesc both become the node's index.
void TForm1::MakeCurrent(const RegisterNode* node) {
    marks_.CurNode = treeModel_->IndexOf(node);
    marks_.CurDesc = marks_.CurNode;
}

void TForm1::VTClick() {
    // Clicks are ignored while a group read walks its registers.
    if (marks_.GroupRead) return;
    RegisterNode* node = FocusedNode();
    if (node == nullptr) return;
    MakeCurrent(node);
    const RegisterDescriptor& d = node->descriptor;

    // The CAL tag shows the calibration menu and MON the recording menu. Recording is allowed when
    // either is shown.
    mnKalibracja->setVisible(d.Tag == u"CAL");
    mnRejestracja->setVisible(d.Tag == u"MON");
    recording_->AllowRecording(mnKalibracja->isVisible() || mnRejestracja->isVisible());
    recording_->ShowRegister(ToQString(d.Name));
    SetValueText(d.Value);
    // Hex-typed registers and registers without RW access cannot be written from the value field.
    recording_->AllowWriting(DataTypeCodeOf(d.DataType) != kTypeHex && NodeHasAccess(node, kAccessRW));
}

void TForm1::VTColumnDblClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    // A double click outside the value column reads the current node. A group with registers also
    // sets GroupRead.
    if (index.column() != RegisterTreeModel::ValueColumn) {
        RegisterNode* node = MarkedNode(marks_.CurNode);
        // A group's walk begins with its first register, which the window shows as current.
        if (NodeAccess(node) == kAccessGroup && RegisterMap::FirstChild(*node) != nullptr) marks_.GroupRead = true;
        RunExchange(ReadAction(PathOrNone(node)));
        return;
    }
    RegisterNode* node = treeModel_->NodeAt(index);
    // Only the focused row's value is edited. A read-only register gets a message instead.
    if (node == nullptr || node != FocusedNode()) return;
    if (AccessCodeOf(node->descriptor.Access) == kAccessRW)
        VT->edit(index);
    else
        presenter_->ShowMessage(this, QStringLiteral("rejestr tylko do odczytu"));
}

void TForm1::VTNewText(RegisterNode& node, const QString& text) { node.descriptor.Value = text.toStdU16String(); }

// Focuses the node, marks it as written, restarts the highlight timer, then writes it.
void TForm1::VTEdited(RegisterNode* node, const std::u16string& previous) {
    if (node == nullptr) return;
    FocusNode(node);
    treeModel_->MoveMark(marks_.WrittenNode, node);
    RestartHighlightTimer();
    WriteCurrentNodeOrRestore(*node, previous);
}

void TForm1::WriteCurrentNodeOrRestore(RegisterNode& node, const std::u16string& previous) {
    // The generation is taken before the write. If the map was reloaded by the time the callback
    // runs, the path may name another node, so nothing is restored.
    const unsigned generation = mapGeneration_;
    RunExchange(WriteCurrentAction(), [this, generation, path = PathOf(node), previous] {
        RegisterNode* written = generation == mapGeneration_ ? NodeAtPath(map_, path) : nullptr;
        if (written == nullptr) return;
        // Refused before anything was sent: the tree keeps showing what the device holds.
        written->descriptor.Value = previous;
        treeModel_->NodeChanged(written);
        // The value field is updated only when the written node is still the focused one.
        if (FocusedNode() == written) SetValueText(previous);
    });
}

void TForm1::FinishEdit(RegisterNode* node, const std::u16string& previous) {
    // The edit may have ended with a click on another row: that row is where the user went.
    RegisterNode* const chosen = FocusedNode();
    MakeCurrent(node);
    VTEdited(node, previous);
    if (chosen != nullptr && chosen != node) {
        // The click on the other row takes effect after the write, as input given meanwhile does.
        const auto pick = [this, row = QPersistentModelIndex(treeModel_->IndexOf(chosen))] {
            // The persistent index becomes invalid if that row went away meanwhile, and then
            // nothing is picked.
            if (!row.isValid()) return;
            VT->setCurrentIndex(row);
            VTClick();
        };
        // When DeferWhileBusy does not take the pick, it runs at once.
        if (!DeferWhileBusy(pick)) pick();
    }
}

bool TForm1::VTChecking(RegisterNode& node, CheckState newState) {
    FocusNode(&node);
    // Unchecking changes no value.
    if (newState != csCheckedNormal) return true;
    const std::u16string chosen = node.descriptor.Value;
    RegisterNode* reg = node.parent;
    if (reg == nullptr) return true;
    MakeCurrent(reg);
    // A parent with a data type takes the option's value as its own and is written at once.
    if (!reg->descriptor.DataType.empty()) {
        const std::u16string previous = reg->descriptor.Value;
        reg->descriptor.Value = chosen;
        treeModel_->MoveMark(marks_.WrittenNode, reg);
        RestartHighlightTimer();
        WriteCurrentNodeOrRestore(*reg, previous);
        return true;
    }
    // An option whose parent has no data type and no parent of its own changes nothing.
    if (reg->parent == nullptr) return true;
    // A byte option only changes its register's value; the user writes it with "Zapisz". A merge
    // that fails keeps both the value and the check mark.
    if (!RunAction([&] { MergeByteOption(node); })) return false;
    treeModel_->NodeChanged(reg->parent);
    return true;
}

void TForm1::VTExpanding(RegisterNode& node) {
    node.states |= kStateExpanded;
    // An empty HEX register shows all its bit options unchecked when expanded.
    if (node.descriptor.DataType == u"HEX" && node.descriptor.Value.empty()) {
        for (const auto& child : node.children) child->checkState = csUncheckedNormal;
        treeModel_->ChildrenChanged(&node);
    }
}

void TForm1::eValChange() {
    // Needs both a value and RW access on the focused node.
    recording_->EnableWriteButton(!recording_->ValueText().isEmpty() && NodeHasAccess(FocusedNode(), kAccessRW));
}

void TForm1::Button1Click() {
    // Looks the register up by the name shown in the panel, not by the focused row. An unknown
    // name does nothing.
    RegisterNode* node = FindNodeByName(map_, recording_->RegisterName().toStdU16String());
    if (node == nullptr) return;
    MakeCurrent(node);
    const std::u16string previous = node->descriptor.Value;
    node->descriptor.Value = recording_->ValueText().toStdU16String();
    treeModel_->NodeChanged(node);
    VTEdited(node, previous);
    Chart1->hide();
}

void TForm1::HighlightTick() {
    HighlightTimer->stop();
    // Clearing the WrittenNode mark ends its red highlight and repaints the row.
    treeModel_->MoveMark(marks_.WrittenNode, nullptr);
}

void TForm1::ShowTreeMenu(const QPoint& at) {
    const QModelIndex index = VT->indexAt(at);
    if (index.isValid()) {
        VT->setCurrentIndex(index);
        VTClick();
    }
    // The menu opens only if the click left one of its items visible.
    if (mnRejestracja->isVisible() || mnKalibracja->isVisible()) VTMenu->popup(VT->viewport()->mapToGlobal(at));
}

void TForm1::btResetClick() {
    // A running recording is stopped before the reset is sent.
    if (marks_.Recording) recorder_->StopRecording();
    RunExchange(ResetAction());
}

}  // namespace kvb
