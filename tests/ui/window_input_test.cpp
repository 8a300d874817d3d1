// The window as a hand uses it: mouse and keys on the real widgets, and what a person then sees
// in the tree, the side fields and the log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <utility>

#include "serial/serial_link.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

const QColor kRed(255, 0, 0), kGreen(0, 128, 0), kNavy(0, 0, 128);

class WindowInputTest : public WindowTest {
protected:
    WindowInputTest() {
        RegisterMap map;
        BuildTestMap(map);
        FindNodeByName(map, u"W1")->descriptor.Tag = u"MON";
        SaveMap("test.dat", map);
        OpenWindow();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // The pixels of the cell painted in `colour`, give or take the edges of the letters.
    int PixelsOf(const QModelIndex& index, const QColor& colour) const {
        const QImage image = Tree().viewport()->grab().toImage();
        const QRect cell = Tree().visualRect(index) & image.rect();
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) < 120)
                    ++count;
            }
        }
        return count;
    }

    // Opens the in-place editor of a value with a double-click and types over its text.
    void EditValue(const std::u16string& name, const QString& text) {
        DoubleClick(IndexOf(name, RegisterTreeModel::ValueColumn));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the editor is open";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }

    // True when a dataChanged signal since the spy began covered the cell.
    static bool Announced(const QSignalSpy& changes, const QModelIndex& cell) {
        for (const QList<QVariant>& signal : changes) {
            const auto from = signal[0].value<QModelIndex>(), to = signal[1].value<QModelIndex>();
            if (from.parent() == cell.parent() && from.row() <= cell.row() && cell.row() <= to.row() &&
                from.column() <= cell.column() && cell.column() <= to.column())
                return true;
        }
        return false;
    }

    // A slave address typed over the field's text; every keystroke reloads the chosen map.
    void SetSlave(const QString& text) { TypeInto(&Find<QLineEdit>("eSlave"), text); }
};

// A window that is not active takes the focus only after the press that opens a list: the pop-up
// opens at that first click all the same, with the entries the list gathers on entering, and the
// pick goes through.
TEST_F(WindowInputTest, AListOpensAtTheFirstClickIntoAnInactiveWindow) {
    const std::pair<QComboBox*, QString> picks[] = {{&Find<QComboBox>("ComCBox"), QStringLiteral("odłączony")},
                                                    {&Find<QComboBox>("cbxDevice"), QStringLiteral("test.dat")}};
    for (const auto& [list, entry] : picks) {
        SCOPED_TRACE(list->objectName().toStdString());
        Find<QLineEdit>("eSlave").setFocus(Qt::OtherFocusReason);
        QApplication::setActiveWindow(nullptr);
        ASSERT_FALSE(form->isActiveWindow());
        ASSERT_NO_FATAL_FAILURE(PickWithMouse(list, entry));
        EXPECT_EQ(list->currentText(), entry);
    }
    EXPECT_GT(form->TreeModel()->rowCount(), 0) << "the picked map is shown";
}

// A group read that broke off (no device at the address, or no connection) leaves nothing that
// holds the tree: clicks pick and double-clicks read the register under the mouse.
TEST_F(WindowInputTest, ABrokenGroupReadLeavesTheTreeAlive) {
    struct Case {
        const char* what;
        bool reloadMap;
        bool connectedDuringTheRead;
    };
    for (const Case& c : {Case{"no device at address 2, then back to 1", true, true},
                          Case{"not connected, then connected and the map picked again", true, false},
                          Case{"not connected, then connected", false, false}}) {
        SCOPED_TRACE(c.what);
        auto sim = StartSimulator();
        ChooseDevice("test.dat");
        if (c.connectedDuringTheRead) {
            PickPort(QString::fromStdString(sim->PortName()));
            SetSlave("2");
        }
        DoubleClick(IndexOf(u"Odczyty"));
        if (c.connectedDuringTheRead) {
            EXPECT_EQ(LogLines().last(), "Odczyty:") << "only the header: no device at 2";
            SetSlave("1");
        } else {
            EXPECT_EQ(presenter.messages, QStringList{"brak połączenia !"});
            PickPort(QString::fromStdString(sim->PortName()));
            if (c.reloadMap) ChooseDevice("test.dat");
        }
        LogMenu("Wyczy1");

        Click(IndexOf(u"ADR"));
        EXPECT_EQ(Find<QLineEdit>("eNode").text(), "ADR");
        EXPECT_TRUE(Find<QLineEdit>("eVal").isEnabled());
        DoubleClick(IndexOf(u"W1"));
        EXPECT_EQ(Find<QLineEdit>("eNode").text(), "W1");
        EXPECT_EQ(LogLines(), QStringList{"W1\t42"}) << "the register double-clicked is read";
        Click(IndexOf(u"W1"));
        EXPECT_TRUE(Find<QToolButton>("spbRec").isEnabled()) << "a MON register can be recorded";

        presenter.messages.clear();
        PickWithMouse(&Find<QComboBox>("ComCBox"), "odłączony");
        Click(IndexOf(u"Nastawy"));
        Tree().collapseAll();
    }
}

// The marks of the written and the recorded register show on the selected row too, and a
// recording greys out everything but its own mark.
TEST_F(WindowInputTest, MarksStayVisibleWhereTheUserLooks) {
    auto sim = ConnectToSimulator();
    EditValue(u"ADR", "9");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MarkedNode(form->WinState().WrittenNode) == Node(u"ADR"); }, 2000));
    EXPECT_EQ(Tree().currentIndex().siblingAtColumn(0), IndexOf(u"ADR")) << "the written row is selected";
    EXPECT_GT(PixelsOf(IndexOf(u"ADR", RegisterTreeModel::ValueColumn), kRed), 3) << "red on the selected row";
    ASSERT_TRUE(QTest::qWaitFor([&] { return MarkedNode(form->WinState().WrittenNode) == nullptr; }, 3000));
    EXPECT_EQ(PixelsOf(IndexOf(u"ADR", RegisterTreeModel::ValueColumn), kRed), 0) << "the mark goes";
    EXPECT_GT(PixelsOf(IndexOf(u"ADR", RegisterTreeModel::AddressColumn), kNavy), 3) << "navy on the selected row";

    RowMenu(IndexOf(u"W1"), &Find<QAction>("mnRejestracja"));
    ASSERT_TRUE(form->WinState().Recording);
    EXPECT_FALSE(Tree().isEnabled());
    EXPECT_GT(PixelsOf(IndexOf(u"W1", RegisterTreeModel::ValueColumn), kGreen), 3) << "the recorded value is green";
    EXPECT_EQ(PixelsOf(IndexOf(u"ADR", RegisterTreeModel::AddressColumn), kNavy), 0) << "a disabled tree is grey";
    ClickButton(&Find<QToolButton>("spbRec"));
    EXPECT_FALSE(form->WinState().Recording);
    EXPECT_EQ(PixelsOf(IndexOf(u"W1", RegisterTreeModel::ValueColumn), kGreen), 0);
}

// Every change the window or the engine makes to the map reaches the view as a model signal.
TEST_F(WindowInputTest, ChangesReachTheViewAsModelSignals) {
    auto sim = ConnectToSimulator();
    QSignalSpy changes(form->TreeModel(), &QAbstractItemModel::dataChanged);
    DoubleClick(IndexOf(u"W1"));
    EXPECT_TRUE(Announced(changes, IndexOf(u"W1", RegisterTreeModel::ValueColumn))) << "a read";

    changes.clear();
    ClickCheckMark(IndexOf(u"Impulsowy"));
    EXPECT_EQ(Value(u"TRYB"), "2");
    EXPECT_EQ(LogLines().last(), "TRYB:\t2");
    EXPECT_TRUE(Announced(changes, IndexOf(u"TRYB", RegisterTreeModel::ValueColumn))) << "the option's register";

    changes.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MarkedNode(form->WinState().WrittenNode) == nullptr; }, 3000));
    EXPECT_TRUE(Announced(changes, IndexOf(u"TRYB", RegisterTreeModel::ValueColumn))) << "the red mark's end";
}

// A value the write refuses before sending (it does not convert) gives way to the value before the
// edit, in the tree and in the value field; nothing is sent.
TEST_F(WindowInputTest, ARefusedValueGivesWayToThePreviousOne) {
    auto sim = ConnectToSimulator();
    EditValue(u"ADR", "abc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.errors.isEmpty(); }, 2000));
    EXPECT_EQ(presenter.errors, QStringList{"'abc' is not a valid integer value"});
    EXPECT_EQ(Value(u"ADR"), "5");
    EXPECT_EQ(form->TreeModel()->data(IndexOf(u"ADR", RegisterTreeModel::ValueColumn)).toString(), "5");
    EXPECT_TRUE(LogLines().isEmpty());

    // The same through the value field and "Zapisz".
    presenter.errors.clear();
    Click(IndexOf(u"ADR"));
    TypeInto(&Find<QLineEdit>("eVal"), "1a");
    ClickButton(&Find<QPushButton>("Button1"));
    EXPECT_EQ(presenter.errors, QStringList{"'1a' is not a valid integer value"});
    EXPECT_EQ(Value(u"ADR"), "5");
    EXPECT_EQ(Find<QLineEdit>("eVal").text(), "5");
}

// A byte option whose merge fails keeps the register's value and the check marks as they were.
TEST_F(WindowInputTest, AByteOptionThatCannotMergeKeepsItsMark) {
    ChooseDevice("test.dat");
    DoubleClick(IndexOf(u"CFG"));  // not connected: the read empties the value
    ASSERT_EQ(Value(u"CFG"), "");
    presenter.errors.clear();
    ClickCheckMark(IndexOf(u"L7"));
    EXPECT_EQ(presenter.errors, QStringList{"'' is not a valid integer value"});
    EXPECT_EQ(Node(u"L7")->checkState, csUncheckedNormal);
    EXPECT_EQ(form->TreeModel()->data(IndexOf(u"L7"), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(Value(u"CFG"), "");
}

// An edit ended by a click on another row writes the edit, and the clicked row is where the user is.
TEST_F(WindowInputTest, AnEditEndedByAClickElsewhereLeavesTheClickedRowCurrent) {
    auto sim = ConnectToSimulator();
    EditValue(u"ADR", "9");
    Click(IndexOf(u"W1"));
    QTest::qWait(50);
    EXPECT_EQ(LogLines(), QStringList{"ADR:\t9"}) << "the edit is written";
    EXPECT_EQ(Tree().currentIndex().siblingAtColumn(0), IndexOf(u"W1"));
    EXPECT_EQ(MarkedNode(form->WinState().CurNode), Node(u"W1"));
    EXPECT_EQ(Find<QLineEdit>("eNode").text(), "W1");
    EXPECT_EQ(Find<QLineEdit>("eVal").text(), "42");
}

// A right-click makes its row current before the menu opens, as a left click does.
TEST_F(WindowInputTest, ARightClickPicksItsRowFirst) {
    auto sim = ConnectToSimulator();
    Click(IndexOf(u"W1"));
    ASSERT_TRUE(Find<QAction>("mnRejestracja").isVisible());
    RightClick(Tree().viewport(), Tree().visualRect(IndexOf(u"Odczyty")).center());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a group has no menu";
    EXPECT_EQ(Find<QLineEdit>("eNode").text(), "Odczyty");
    EXPECT_FALSE(Find<QToolButton>("spbRec").isEnabled());

    RowMenu(IndexOf(u"W1"), &Find<QAction>("mnRejestracja"));
    EXPECT_EQ(MarkedNode(form->WinState().RecNode), Node(u"W1"));
    ClickButton(&Find<QToolButton>("spbRec"));
}

// The keyboard does what the mouse does in the tree.
TEST_F(WindowInputTest, TheKeyboardPicksReadsAndEdits) {
    auto sim = ConnectToSimulator();
    Click(IndexOf(u"Odczyty"));
    TreeKey(Qt::Key_Return);
    EXPECT_EQ(LogLines().first(), "Odczyty:") << "Enter on a group reads the group";
    EXPECT_EQ(LogLines().size(), 8);

    LogMenu("Wyczy1");
    Tree().expand(IndexOf(u"Nastawy"));
    Click(IndexOf(u"Nastawy"));
    TreeKey(Qt::Key_Down);
    EXPECT_EQ(Find<QLineEdit>("eNode").text(), "ADR") << "the arrows pick as a click does";
    EXPECT_EQ(Find<QLineEdit>("eVal").text(), "5");
    EXPECT_TRUE(Find<QLineEdit>("eVal").isEnabled());
    EXPECT_TRUE(Find<QPushButton>("Button1").isEnabled());
    TreeKey(Qt::Key_Return);
    EXPECT_EQ(LogLines(), QStringList{"ADR\t5"}) << "Enter on a register reads it";

    TreeKey(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "F2 opens the editor of a writable value";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "6");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines().size() == 2; }, 2000));
    EXPECT_EQ(LogLines().last(), "ADR:\t6");

    TreeKey(Qt::Key_Up);
    EXPECT_EQ(Find<QLineEdit>("eNode").text(), "Nastawy");
    TreeKey(Qt::Key_F2);
    EXPECT_EQ(presenter.messages, QStringList{"rejestr tylko do odczytu"});
}

}  // namespace
}  // namespace kvb::test
