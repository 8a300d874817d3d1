#pragma once
// The real main window in a temporary program directory, with its modal boxes recorded, maps
// written in code, and the simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QColor>
#include <QModelIndex>
#include <QStringList>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "regmap/register_model.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"
#include "ui/main_window.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{' << list.join(QStringLiteral("\", \"")).prepend(u'"').append(u'"').toStdString() << '}';
}

#include "tests/support/test_map.h"

namespace kvb::test {

// Records the boxes instead of showing them.
class RecordingPresenter : public MessagePresenter {
public:
    void ShowError(QWidget*, const QString& message) override { errors << message; }
    void ShowMessage(QWidget*, const QString& text) override { messages << text; }

    QStringList errors;
    QStringList messages;
};

// Groups "Odczyty" (one RO register of every data type: W1 WORD 42, I1 INT -2, R1 REAL 1,5,
// P1 PREC 1,5, T1 TEXT AB, H1 HEX $2A) and "Nastawy" (ADR WORD RW 5; TRYB HEX RW $1 with radio
// options Wyłączony 0, Ciągły 1, Impulsowy 2; CFG WORD RW $1234 with the byte-option sub-group
// "Bajt niski" holding L5 5 and L7 7; RO1 WORD RO 7), then the hidden top-level register UKRYTY.
void BuildTestMap(RegisterMap& map);

class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    virtual ProgramFiles Files() const;
    TForm1& OpenWindow();
    // Closes the window as the user would (its close handler runs), then destroys it.
    void CloseWindow();

    void SaveMap(const std::string& fileName, RegisterMap& map) const;
    void SaveTestMap(const std::string& fileName = "test.dat") const;
    std::unique_ptr<SimProcess> StartSimulator(const std::string& fileName = "test.dat",
                                               std::vector<std::string> options = {}) const;

    // Waits until every open window's line worker has ended what it was given (and what deferred
    // input started meanwhile), applying what it reported, as a user waits for the answer.
    static void Settle();
    // A recording tick, and its read answered.
    void Tick();

    // A hand's actions on the real widgets, through input events only; each waits for the line's
    // answer to what it started (Settle).
    // Opens the list's pop-up with a click on its arrow and clicks the entry (which must be listed).
    static void PickWithMouse(QComboBox* list, const QString& entry);
    // Tab into the list, F4, arrows to the entry, Enter.
    static void PickWithKeyboard(QComboBox* list, const QString& entry);
    // Clicks into the field, selects its text with Ctrl+A and types the new text over it.
    static void TypeInto(QWidget* field, const QString& text);
    // Moves the focus on with Tab, as leaving a field does.
    static void LeaveField(QWidget* field);
    static void ClickButton(QAbstractButton* button);
    // Clicks an item of the pop-up menu that is open now.
    static void ClickMenuItem(QAction* item);
    // Right-clicks into the log pane and chooses the item of its menu with that object name.
    void LogMenu(const char* item);
    // Checks or unchecks the option of the log pane's menu with that object name, through the menu.
    void SetLogOption(const char* option, bool on);
    static void RightClick(QWidget* widget, const QPoint& at);

    // Picks the port from its list; a name that is not listed is typed and taken by picking the
    // baud rate shown, as a user would do.
    void PickPort(const QString& name);
    void ChooseDevice(const QString& name);
    // The map file served by a simulator, chosen, and the simulator's port picked.
    std::unique_ptr<SimProcess> ConnectToSimulator(const std::string& fileName = "test.dat");

    QModelIndex IndexOf(const std::u16string& name, int column = RegisterTreeModel::NameColumn) const;
    RegisterNode* Node(const std::u16string& name) const;
    QString Value(const std::u16string& name) const;
    // Makes sure the row can be seen, then clicks or double-clicks it with the mouse.
    void Click(const QModelIndex& index);
    void DoubleClick(const QModelIndex& index);
    void ClickCheckMark(const QModelIndex& index);
    // Right-clicks the row, then chooses the item of the tree's menu.
    void RowMenu(const QModelIndex& index, QAction* item);
    // A key pressed on the tree, which has the focus.
    void TreeKey(Qt::Key key);

    // The register tree VT.
    QTreeView& Tree() const { return Find<QTreeView>("VT"); }
    QStringList LogLines() const;
    QColor Indicator() const { return Find<ShapeIndicator>("shConnect").Color(); }
    // Why the connection square is red; empty for the other colours.
    QString IndicatorReason() const { return Find<ShapeIndicator>("shConnect").toolTip(); }

    // The window's control of that object name, found as a user's tool would find it, not
    // through the window's members. Throws when there is none, which fails the test.
    template <typename Control>
    Control& Find(const char* name) const {
        auto* control = form->findChild<Control*>(QString::fromLatin1(name));
        if (control == nullptr) throw std::runtime_error(std::string("no control named ") + name);
        return *control;
    }

    TempDir dir;
    RecordingPresenter presenter;
    std::unique_ptr<TForm1> form;
    // Every window test checks the tree model's contract as the window drives it.
    std::unique_ptr<QAbstractItemModelTester> modelTester;
};

}  // namespace kvb::test
