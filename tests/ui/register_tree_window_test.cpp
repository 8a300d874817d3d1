// The register tree and the transducer panel of the real window, against the simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <thread>

#include "serial/serial_link.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

// Pumps events for up to 20 ms and sleeps 5 ms per round until done holds or the timeout passes.
// It never fails by itself; the caller checks the condition afterwards.
void WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Saves the test map file and opens the real window before each test; the helpers come from
// WindowTest.
class RegisterTreeWindowTest : public WindowTest {
protected:
    RegisterTreeWindowTest() {
        SaveTestMap();
        OpenWindow();
    }

    // Only csCheckedNormal counts as checked; every other state reads as unchecked.
    bool Checked(const std::u16string& name) const { return Node(name)->checkState == csCheckedNormal; }
};

// Every node of this saved map is marked expanded. Choosing the file must still show it collapsed,
// with UKRYTY's row hidden and Nastawy's shown.
TEST_F(RegisterTreeWindowTest, ChoosingADeviceTypeShowsItCollapsedWithHiddenRowsHidden) {
    RegisterMap map;
    BuildTestMap(map);
    map.ForEachNode([](RegisterNode& node) { node.states |= kStateExpanded; });
    SaveMap("expanded.dat", map);
    // Focusing the device box refreshes its list, after which both saved .dat files must appear.
    Find<QComboBox>("cbxDevice").setFocus();
    QApplication::processEvents();
    EXPECT_GE(Find<QComboBox>("cbxDevice").findText("expanded.dat"), 0);
    EXPECT_GE(Find<QComboBox>("cbxDevice").findText("test.dat"), 0);

    ChooseDevice("expanded.dat");
    ASSERT_NE(Node(u"W1"), nullptr);
    EXPECT_FALSE(Tree().isExpanded(IndexOf(u"Odczyty")));
    EXPECT_FALSE(Node(u"Odczyty")->HasState(kStateExpanded));
    EXPECT_TRUE(Tree().isRowHidden(IndexOf(u"UKRYTY").row(), {}));
    EXPECT_FALSE(Tree().isRowHidden(IndexOf(u"Nastawy").row(), {}));

    // The expanded flag follows the view.
    Tree().expand(IndexOf(u"Nastawy"));
    EXPECT_TRUE(Node(u"Nastawy")->HasState(kStateExpanded));
    Tree().collapse(IndexOf(u"Nastawy"));
    EXPECT_FALSE(Node(u"Nastawy")->HasState(kStateExpanded));
}

// The map's description of a register (where a unit such as "[mA]" is found) is the tooltip of
// its whole row, shown as the mouse rests on it; a row without one shows the tree's own, as before.
TEST_F(RegisterTreeWindowTest, ARowsTooltipIsItsRegistersDescription) {
    RegisterMap map;
    BuildTestMap(map);
    FindNodeByName(map, u"W1")->descriptor.Description = u"Prąd wyjściowy [mA]";
    SaveMap("opisy.dat", map);
    ChooseDevice("opisy.dat");
    Tree().expand(IndexOf(u"Odczyty"));
    // Scrolls the cell into view and hides any earlier tooltip. It then sends a ToolTip help event
    // at the cell's centre to the viewport and returns the shown text, or an empty string if
    // nothing is shown.
    const auto tooltipAt = [this](const QModelIndex& index) {
        Tree().scrollTo(index);
        QToolTip::hideText();
        QApplication::processEvents();
        const QPoint at = Tree().visualRect(index).center();
        QHelpEvent rest(QEvent::ToolTip, at, Tree().viewport()->mapToGlobal(at));
        QApplication::sendEvent(Tree().viewport(), &rest);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Every column of W1's row shows its description.
    for (int column : {RegisterTreeModel::NameColumn, RegisterTreeModel::AddressColumn, RegisterTreeModel::ValueColumn})
        EXPECT_EQ(tooltipAt(IndexOf(u"W1", column)), "Prąd wyjściowy [mA]") << column;
    // I1 has no description, so it falls back to the tree's tooltip. That tooltip must not be
    // empty, or this comparison would pass trivially.
    EXPECT_EQ(tooltipAt(IndexOf(u"I1")), Tree().toolTip());
    EXPECT_NE(Tree().toolTip(), "");
}

// A node tagged CAL retitles GroupBox1 " Kalibracja ". Choosing test.dat restores " ". The chart
// stays hidden either way.
TEST_F(RegisterTreeWindowTest, ACalibrationMapTurnsTheCalibrationViewOn) {
    RegisterMap map;
    BuildTestMap(map);
    FindNodeByName(map, u"W1")->descriptor.Tag = u"CAL";
    SaveMap("cal.dat", map);
    ChooseDevice("cal.dat");
    EXPECT_FALSE(Find<QWidget>("Chart1").isVisible()) << "an empty chart takes no room until a run has bars";
    EXPECT_EQ(Find<QGroupBox>("GroupBox1").title(), " Kalibracja ");
    ChooseDevice("test.dat");
    EXPECT_FALSE(Find<QWidget>("Chart1").isVisible());
    EXPECT_EQ(Find<QGroupBox>("GroupBox1").title(), " ");
}

// One name does not exist and the other is a directory. Each must give exactly one error naming
// its full path, and must leave the loaded nodes and the current mark untouched.
TEST_F(RegisterTreeWindowTest, AFileThatCannotBeOpenedKeepsThePreviousMapAndState) {
    ChooseDevice("test.dat");
    Click(IndexOf(u"ADR"));
    RegisterNode* current = MarkedNode(form->WinState().CurNode);
    ASSERT_EQ(current, Node(u"ADR"));
    // The directory carries a .dat name, so the first branch below chooses it like a file, and
    // opening it fails.
    std::filesystem::create_directory(dir / "katalog.dat");

    for (const char* name : {"brak.dat", "katalog.dat"}) {
        presenter.errors.clear();
        if (std::filesystem::exists(dir / name)) {
            ChooseDevice(QString::fromLatin1(name));
        } else {
            // A typed name is loaded at the next change of the slave address.
            TypeInto(Find<QComboBox>("cbxDevice").lineEdit(), QString::fromLatin1(name));
            TypeInto(&Find<QLineEdit>("eSlave"), "1");
        }
        ASSERT_EQ(presenter.errors.size(), 1) << name;
        EXPECT_TRUE(presenter.errors[0].startsWith(
            QString("Cannot open file \"%1\". ").arg(QString::fromStdString((dir / name).string()))))
            << presenter.errors[0].toStdString();
        EXPECT_EQ(Node(u"ADR"), current) << "the previous map stays";
        EXPECT_EQ(MarkedNode(form->WinState().CurNode), current);
        EXPECT_FALSE(Find<QWidget>("Chart1").isVisible());
    }
}

// Typing into eSlave reloads the file, so ADR's local "changed" gives way to the stored 5. CurNode
// and CurDesc are cleared because they pointed at replaced nodes.
TEST_F(RegisterTreeWindowTest, ChangingTheSlaveAddressReloadsTheMapAndDropsReferences) {
    ChooseDevice("test.dat");
    Click(IndexOf(u"ADR"));
    Node(u"ADR")->descriptor.Value = u"changed";
    QTest::keyClicks(&Find<QLineEdit>("eSlave"), "2");
    EXPECT_EQ(Value(u"ADR"), "5");
    EXPECT_EQ(MarkedNode(form->WinState().CurNode), nullptr);
    EXPECT_EQ(MarkedNode(form->WinState().CurDesc), nullptr);

    // With no device type chosen nothing is loaded.
    TypeInto(Find<QComboBox>("cbxDevice").lineEdit(), "");
    TypeInto(&Find<QLineEdit>("eSlave"), "");
    EXPECT_TRUE(presenter.errors.isEmpty());
}

// Each register type is read from the simulator with a double-click on its name. Reals use a
// decimal comma and H1 reads as hex. Each read appends "name<TAB>value" to the log and fills eNode
// and eVal.
TEST_F(RegisterTreeWindowTest, ADoubleClickReadsARegisterOfEveryType) {
    auto sim = ConnectToSimulator();
    struct Case {
        std::u16string name;
        const char* value;
    };
    const Case cases[] = {{u"W1", "42"},  {u"I1", "-2"}, {u"R1", "1,50"},
                          {u"P1", "1,5000000000"}, {u"T1", "AB"}, {u"H1", "$2A"}};
    for (const Case& c : cases) {
        const QString name = QString::fromStdU16String(c.name);
        DoubleClick(IndexOf(c.name, RegisterTreeModel::NameColumn));
        EXPECT_EQ(Value(c.name), c.value) << name.toStdString();
        EXPECT_EQ(LogLines().back(), name + "\t" + c.value);
        EXPECT_EQ(Find<QLineEdit>("eVal").text(), c.value);
        EXPECT_EQ(Find<QLineEdit>("eNode").text(), name);
    }
    // The address column reads too.
    DoubleClick(IndexOf(u"W1", RegisterTreeModel::AddressColumn));
    // The address column reads too: six reads plus this one give seven log lines.
    EXPECT_EQ(LogLines().size(), 7);
    EXPECT_TRUE(presenter.messages.isEmpty());
}

// A group read logs "Odczyty:", then one line per register, then an empty line. Afterwards
// GroupRead is false, no node is current and the override cursor is removed.
TEST_F(RegisterTreeWindowTest, ADoubleClickOnAGroupReadsItRegisterByRegister) {
    auto sim = ConnectToSimulator();
    DoubleClick(IndexOf(u"Odczyty"));
    const QStringList expected = {"Odczyty:", "W1\t42", "I1\t-2", "R1\t1,50", "P1\t1,5000000000",
                                  "T1\tAB", "H1\t$2A", ""};
    EXPECT_EQ(LogLines(), expected);
    EXPECT_FALSE(form->WinState().GroupRead);
    EXPECT_EQ(MarkedNode(form->WinState().CurNode), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";

    // "Debug" gives request and reply; "Log" off drops the framing lines.
    LogMenu("Wyczy1");
    LogMenu("logDebug");
    LogMenu("logMemo");
    DoubleClick(IndexOf(u"Odczyty"));
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("W1\t42\t"));
    EXPECT_EQ(lines[0].count(u'\t'), 3);
}

// Without a connection the read shows "brak połączenia !", leaves the value empty and logs
// nothing.
TEST_F(RegisterTreeWindowTest, WithoutAConnectionAReadSaysSo) {
    ChooseDevice("test.dat");
    DoubleClick(IndexOf(u"W1"));
    EXPECT_EQ(presenter.messages, QStringList{"brak połączenia !"});
    EXPECT_EQ(Value(u"W1"), "");
    EXPECT_TRUE(LogLines().isEmpty());
}

// A double-click on the value cell of the read-only W1, or of a group, shows the read-only message
// and opens no editor.
TEST_F(RegisterTreeWindowTest, TheValueCellOfAReadOnlyNodeIsNotEdited) {
    ChooseDevice("test.dat");
    for (const std::u16string name : {u"W1", u"Odczyty"}) {
        presenter.messages.clear();
        DoubleClick(IndexOf(name, RegisterTreeModel::ValueColumn));
        EXPECT_EQ(presenter.messages, QStringList{"rejestr tylko do odczytu"});
        EXPECT_EQ(Tree().viewport()->findChild<QLineEdit*>(), nullptr) << "no editor opened";
    }
}

// Return commits the typed 77, and the test waits for the write to reach the log. The written row
// is then marked red until the mark clears itself. A fresh read confirms the simulator holds 77.
TEST_F(RegisterTreeWindowTest, AnInPlaceEditWritesTheRegisterAndMarksItRed) {
    auto sim = ConnectToSimulator();
    DoubleClick(IndexOf(u"ADR", RegisterTreeModel::ValueColumn));
    auto* editor = Tree().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the value cell opened an editor";
    editor->selectAll();
    QTest::keyClicks(editor, "77");
    QTest::keyClick(editor, Qt::Key_Return);
    WaitFor([&] { return !LogLines().isEmpty(); });
    EXPECT_EQ(LogLines(), QStringList{"ADR:\t77"});
    EXPECT_EQ(MarkedNode(form->WinState().WrittenNode), Node(u"ADR"));
    EXPECT_EQ(form->TreeModel()->data(IndexOf(u"ADR", 2), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    WaitFor([&] { return MarkedNode(form->WinState().WrittenNode) == nullptr; });
    // WaitFor does not fail on timeout, so this check is what catches a highlight that never ends.
    EXPECT_EQ(MarkedNode(form->WinState().WrittenNode), nullptr) << "the highlight ends";

    DoubleClick(IndexOf(u"ADR"));
    EXPECT_EQ(Value(u"ADR"), "77") << "the device holds the written value";
}

// Escape drops the typed text: the value stays 5 and nothing is written or logged.
TEST_F(RegisterTreeWindowTest, AnEscapedEditWritesNothing) {
    auto sim = ConnectToSimulator();
    DoubleClick(IndexOf(u"ADR", RegisterTreeModel::ValueColumn));
    auto* editor = Tree().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "9");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(Value(u"ADR"), "5");
    EXPECT_TRUE(LogLines().isEmpty());
}

// Clicking Impulsowy's check mark writes 2 to TRYB and logs it. The click also makes the option
// current, which disables eVal and Button1.
TEST_F(RegisterTreeWindowTest, ChoosingARadioOptionWritesItsRegister) {
    auto sim = ConnectToSimulator();
    ClickCheckMark(IndexOf(u"Impulsowy"));
    EXPECT_EQ(Value(u"TRYB"), "2");
    EXPECT_EQ(LogLines(), QStringList{"TRYB:\t2"});
    EXPECT_TRUE(Checked(u"Impulsowy"));
    // The click then makes the option current; an option is not writable.
    EXPECT_EQ(MarkedNode(form->WinState().CurNode), Node(u"Impulsowy"));
    EXPECT_EQ(Find<QLineEdit>("eNode").text(), "Impulsowy");
    EXPECT_FALSE(Find<QLineEdit>("eVal").isEnabled());
    EXPECT_FALSE(Find<QPushButton>("Button1").isEnabled());

    DoubleClick(IndexOf(u"TRYB"));
    // Read back, TRYB shows "$02" and only Impulsowy remains checked.
    EXPECT_EQ(Value(u"TRYB"), "$02");
    EXPECT_TRUE(Checked(u"Impulsowy"));
    EXPECT_FALSE(Checked(u"Ciągły"));
    EXPECT_FALSE(Checked(u"Wyłączony"));
}

// Ciągły is checked but TRYB has no value. Expanding TRYB clears that stale check.
TEST_F(RegisterTreeWindowTest, ExpandingAnUnreadHexRegisterClearsItsOptions) {
    ChooseDevice("test.dat");
    Node(u"Ciągły")->checkState = csCheckedNormal;
    Node(u"TRYB")->descriptor.Value.clear();
    Tree().expand(IndexOf(u"Nastawy"));
    Tree().expand(IndexOf(u"TRYB"));
    EXPECT_FALSE(Checked(u"Ciągły"));
}

// Checking L5 changes CFG's value locally to $1205 but writes nothing. Button1 then writes it, and
// a decimal read gives 4613, since 0x1205 = 4096 + 512 + 5.
TEST_F(RegisterTreeWindowTest, AByteOptionChangesTheValueAndZapiszWritesIt) {
    auto sim = ConnectToSimulator();
    ClickCheckMark(IndexOf(u"L5"));
    EXPECT_EQ(Value(u"CFG"), "$1205");
    EXPECT_TRUE(LogLines().isEmpty()) << "nothing is written yet";

    Click(IndexOf(u"CFG"));
    EXPECT_EQ(Find<QLineEdit>("eNode").text(), "CFG");
    EXPECT_EQ(Find<QLineEdit>("eVal").text(), "$1205");
    ASSERT_TRUE(Find<QPushButton>("Button1").isEnabled());
    ClickButton(&Find<QPushButton>("Button1"));
    EXPECT_EQ(LogLines(), QStringList{"CFG:\t$1205"});
    EXPECT_EQ(MarkedNode(form->WinState().WrittenNode), Node(u"CFG"));

    DoubleClick(IndexOf(u"CFG"));
    EXPECT_EQ(Value(u"CFG"), "4613");
}

// W1 is tagged MON, so selecting it enables the recording button, the period field and the
// recording menu item. ADR enables only value entry and saving. TRYB and the group enable none,
// and the calibration item stays hidden throughout.
TEST_F(RegisterTreeWindowTest, AClickFillsTheSideFields) {
    RegisterMap map;
    BuildTestMap(map);
    FindNodeByName(map, u"W1")->descriptor.Tag = u"MON";
    SaveMap("mon.dat", map);
    ChooseDevice("mon.dat");
    struct Case {
        std::u16string name;
        bool valueEnabled, saveEnabled, recordEnabled, recordingItem;
    };
    const Case cases[] = {{u"ADR", true, true, false, false},
                          {u"W1", false, false, true, true},
                          {u"TRYB", false, false, false, false},  // HEX: typed values are not offered
                          {u"Nastawy", false, false, false, false}};
    for (const Case& c : cases) {
        Click(IndexOf(c.name));
        const std::string name = QString::fromStdU16String(c.name).toStdString();
        EXPECT_EQ(MarkedNode(form->WinState().CurNode), Node(c.name)) << name;
        EXPECT_EQ(Find<QLineEdit>("eNode").text(), QString::fromStdU16String(c.name));
        EXPECT_EQ(Find<QLineEdit>("eVal").isEnabled(), c.valueEnabled) << name;
        EXPECT_EQ(Find<QPushButton>("Button1").isEnabled(), c.saveEnabled) << name;
        EXPECT_EQ(Find<QToolButton>("spbRec").isEnabled(), c.recordEnabled) << name;
        EXPECT_EQ(Find<QLineEdit>("ePeriod").isEnabled(), c.recordEnabled) << name;
        EXPECT_EQ(Find<QAction>("mnRejestracja").isVisible(), c.recordingItem) << name;
        EXPECT_FALSE(Find<QAction>("mnKalibracja").isVisible());
    }
    // Emptying the value field disables "Zapisz".
    Click(IndexOf(u"ADR"));
    Find<QLineEdit>("eVal").clear();
    EXPECT_FALSE(Find<QPushButton>("Button1").isEnabled());
}

// Zapisz goes by the name in eNode. A name absent from the map writes nothing and sets no mark.
TEST_F(RegisterTreeWindowTest, ZapiszWithANameNoLongerInTheMapDoesNothing) {
    auto sim = ConnectToSimulator();
    Click(IndexOf(u"ADR"));
    Find<QLineEdit>("eNode").setText("INNY");
    ClickButton(&Find<QPushButton>("Button1"));
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_EQ(MarkedNode(form->WinState().WrittenNode), nullptr);
}

// With Debug on, reset logs one line of four fields. The first field is empty since nothing was
// read, and the request and reply fields must end with the given frame.
TEST_F(RegisterTreeWindowTest, ResetSendsTheDiagnosticsRequest) {
    auto sim = ConnectToSimulator();
    LogMenu("logDebug");
    ClickButton(&Find<QPushButton>("btReset"));
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = lines[0].split(u'\t');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "") << "no register was read before";
    EXPECT_TRUE(QString(fields[2]).remove(u' ').endsWith("01080001FF00F03B")) << fields[2].toStdString();
    EXPECT_TRUE(QString(fields[3]).remove(u' ').endsWith("01080001FF00F03B")) << fields[3].toStdString();

    // Slave 0 sends nothing and says nothing.
    TypeInto(Find<QComboBox>("cbxDevice").lineEdit(), "");
    TypeInto(&Find<QLineEdit>("eSlave"), "0");
    ClickButton(&Find<QPushButton>("btReset"));
    EXPECT_EQ(LogLines().size(), 1);
    EXPECT_TRUE(presenter.messages.isEmpty());
}

// A slave text that is not an integer ends the read with this error and logs nothing.
TEST_F(RegisterTreeWindowTest, ASlaveTextThatIsNoNumberEndsTheReadInTheErrorBox) {
    auto sim = ConnectToSimulator();
    TypeInto(&Find<QLineEdit>("eSlave"), "1a");
    DoubleClick(IndexOf(u"W1"));
    EXPECT_EQ(presenter.errors, QStringList{"'1a' is not a valid integer value"});
    EXPECT_TRUE(LogLines().isEmpty());
}

}  // namespace
}  // namespace kvb::test
