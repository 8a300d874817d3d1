// Recording against the simulator: starts, header and value lines, stops of every kind, the period.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "tests/support/pty_pair.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

// A 20 ms interval is written into the settings so that tests gather value lines quickly; it is
// also the timer interval the start test expects.
constexpr int kFastPeriod = 20;
// A value line is a time and a signed integer separated by a tab, for example "12:05:09\t7", with
// the integer captured as group 1.
const QRegularExpression kValueLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\t(-?\\d+)$"));

// An empty value accepts any integer, so the same helper both counts lines and checks that a line
// holds one exact value.
bool IsValueLine(const QString& line, const QString& value = {}) {
    const QRegularExpressionMatch match = kValueLine.match(line);
    return match.hasMatch() && (value.isEmpty() || match.captured(1) == value);
}

// "Pomiary": SIG (WORD RO 100 at 4, MON; the simulator makes it wander), STALA (WORD RO 7 at 5,
// MON), NASTAWA (WORD RW 5 at 6, MON); "Kalibracja": R2 (INT RO 512 at 8, CAL).
void BuildRecordingMap(RegisterMap& map) {
    RegisterNode& readings = AddGroup(map, u"Pomiary");
    Add(map, &readings, {u"SIG", u"4", u"WORD", u"1", u"RO", u"100", u"MON"});
    Add(map, &readings, {u"STALA", u"5", u"WORD", u"1", u"RO", u"7", u"MON"});
    Add(map, &readings, {u"NASTAWA", u"6", u"WORD", u"1", u"RW", u"5", u"MON"});
    RegisterNode& calibration = AddGroup(map, u"Kalibracja");
    Add(map, &calibration, {u"R2", u"8", u"INT", u"1", u"RO", u"512", u"CAL"});
}

class RecordingTest : public WindowTest {
protected:
    RecordingTest() {
        RegisterMap map;
        BuildRecordingMap(map);
        SaveMap("rec.dat", map);
        // The map and the settings file are written before the window opens, because the stored
        // interval is read when it opens.
        dir.WriteFile("kvb10cfg.INI", "[Rejestracja]\nInterval=" + std::to_string(kFastPeriod) + "\n");
        OpenWindow();
    }

    // The simulator is kept in a field so that a test can stop it to make the device vanish.
    void Connect() { sim = ConnectToSimulator("rec.dat"); }

    // The register clicked in the tree, then "Rejestracja" from its menu.
    void RecordFromMenu(const std::u16string& name) {
        RowMenu(IndexOf(name), &Find<QAction>("mnRejestracja"));
    }

    void PressRecordButton() {
        QTest::mouseClick(&Find<QToolButton>("spbRec"), Qt::LeftButton);
        QApplication::processEvents();
        // Settle runs after the click so the start or stop has finished before the test checks
        // anything.
        Settle();
    }

    // Waits until the log holds `count` value lines (generous: the machine is shared).
    bool WaitForValueLines(int count) {
        // The limit is 10 s, far above a few 20 ms ticks, so a loaded machine does not fail the
        // test.
        return QTest::qWaitFor([&] { return ValueLineCount() >= count; }, 10000);
    }

    int ValueLineCount() const {
        int count = 0;
        for (const QString& line : LogLines()) count += IsValueLine(line) ? 1 : 0;
        return count;
    }

    // Idle here means four things together; the button's checked state is left out because several
    // stops leave it down.
    void ExpectIdle(const char* when) {
        EXPECT_FALSE(form->WinState().Recording) << when;
        EXPECT_EQ(MarkedNode(form->WinState().RecNode), nullptr) << when;
        EXPECT_FALSE(Find<QTimer>("RecordingTimer").isActive()) << when;
        EXPECT_TRUE(Tree().isEnabled()) << when;
    }

    std::unique_ptr<SimProcess> sim;
};

TEST_F(RecordingTest, StartingWithThePortClosedSaysSoAndLeavesTheButtonDown) {
    ChooseDevice("rec.dat");
    RecordFromMenu(u"STALA");
    EXPECT_EQ(presenter.messages, QStringList{"brak połączenia !"});
    EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
    ExpectIdle("port closed");
    EXPECT_TRUE(LogLines().isEmpty()) << "no header without a start";

    // Released, it stops what never started: the stop's empty line, and calibration is off.
    form->AppendLogLine(u"przed");
    Find<QCheckBox>("cbCal").setChecked(true);
    PressRecordButton();
    EXPECT_FALSE(Find<QToolButton>("spbRec").isChecked());
    EXPECT_FALSE(Find<QCheckBox>("cbCal").isChecked());
    EXPECT_EQ(LogLines(), (QStringList{"przed", ""}));
}

TEST_F(RecordingTest, WithNoReadableRegisterFocusedTheButtonStaysDownAndStartsNothing) {
    Connect();
    // A group row and no current row at all are the two ways to have nothing readable focused.
    for (const std::u16string& name : {std::u16string(u"Pomiary"), std::u16string()}) {
        if (name.empty())
            Tree().setCurrentIndex({});
        else
            Click(IndexOf(name));
        LogMenu("Wyczy1");
        form->AppendLogLine(u"przed");
        // The button is enabled by hand so that it can be pressed with no register selected.
        Find<QToolButton>("spbRec").setEnabled(true);
        PressRecordButton();
        EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
        ExpectIdle("no register focused");
        EXPECT_EQ(LogLines(), QStringList{"przed"});
        PressRecordButton();
        EXPECT_EQ(LogLines(), (QStringList{"przed", ""})) << "the stop's empty line";
    }
    EXPECT_TRUE(presenter.messages.isEmpty());
}

TEST_F(RecordingTest, ANameNoNodeCarriesLogsErrAndStartsNothing) {
    Connect();
    for (const bool log : {true, false}) {
        SetLogOption("logMemo", log);
        LogMenu("Wyczy1");
        Click(IndexOf(u"STALA"));
        // A name that no node of the map carries must log "ERR: " plus the name when Log is on,
        // and nothing when it is off.
        Find<QLineEdit>("eNode").setText("BRAK");  // as left by a register of an earlier map
        PressRecordButton();
        EXPECT_EQ(LogLines(), log ? QStringList{"ERR: BRAK"} : QStringList{}) << log;
        ExpectIdle("name not found");
        EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
        // The second press releases the button, so the next round starts from the button up.
        PressRecordButton();
    }
}

TEST_F(RecordingTest, HeaderAndValueLinesFollowTheLogOptions) {
    Connect();
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        bool log;
        bool clearOnStart;
    };
    // All four combinations of Log and clear-on-start are run against one connection.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "Log " << c.log << ", Czysc Automatycznie " << c.clearOnStart);
        LogMenu("Wyczy1");
        form->AppendLogLine(u"stara linia");
        SetLogOption("logMemo", c.log);
        SetLogOption("logClearOnStart", c.clearOnStart);

        const double tabStops = Find<QPlainTextEdit>("Memo1").tabStopDistance();
        RecordFromMenu(u"STALA");
        EXPECT_EQ(Find<QPlainTextEdit>("Memo1").document()->documentMargin(), 10) << "emptying keeps the margins";
        EXPECT_EQ(Find<QPlainTextEdit>("Memo1").tabStopDistance(), tabStops);
        EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
        EXPECT_TRUE(form->WinState().Recording);
        EXPECT_EQ(MarkedNode(form->WinState().RecNode), Node(u"STALA"));
        EXPECT_EQ(Find<QTimer>("RecordingTimer").interval(), kFastPeriod);
        EXPECT_TRUE(Find<QTimer>("RecordingTimer").isActive());
        EXPECT_FALSE(Tree().isEnabled());
        EXPECT_FALSE(Find<QLineEdit>("ePeriod").isEnabled());
        EXPECT_FALSE(Find<QLineEdit>("eVal").isEnabled());
        EXPECT_FALSE(Find<QPushButton>("Button1").isEnabled());
        EXPECT_EQ(Find<QLineEdit>("eNode").text(), "STALA");
        ASSERT_TRUE(WaitForValueLines(3));
        PressRecordButton();
        ExpectIdle("released");

        QStringList expected;
        if (!c.clearOnStart) expected << "stara linia";
        // The header is the date, the map file and SLV with the slave number, then "Czas" and the
        // register with its address in brackets, e.g. "STALA(5)".
        if (c.log) expected << date + "\trec.dat\tSLV1" << "Czas\tSTALA(5)";
        const QStringList lines = LogLines();
        // The log must hold more than the expected prefix plus two lines, which with the waited
        // three value lines leaves room for the trailing empty line.
        ASSERT_GT(lines.size(), expected.size() + 2);
        EXPECT_EQ(lines.mid(0, expected.size()), expected) << "the first value line follows the header directly";
        // Only with Log on is the last line the stop's empty line, so it is cut off from the
        // values just then; with Log off there is neither header nor empty line.
        const QStringList values = lines.mid(expected.size(), lines.size() - expected.size() - (c.log ? 1 : 0));
        for (const QString& line : values) EXPECT_TRUE(IsValueLine(line, "7")) << line.toStdString();
        if (c.log) {
            EXPECT_EQ(lines.last(), "") << "the stop's empty line";
        }
    }
    EXPECT_TRUE(presenter.messages.isEmpty());
    EXPECT_TRUE(presenter.errors.isEmpty());
}

TEST_F(RecordingTest, TheHeaderNamesTheDeviceSlaveAndRegister) {
    // The simulator answers as slave 12, so the slave is typed before the port is picked and the
    // header must read SLV12.
    auto served = StartSimulator("rec.dat", {"--slave", "12"});
    ChooseDevice("rec.dat");
    TypeInto(&Find<QLineEdit>("eSlave"), "12");
    PickPort(QString::fromStdString(served->PortName()));
    Click(IndexOf(u"SIG"));
    PressRecordButton();
    ASSERT_TRUE(WaitForValueLines(2));
    const QStringList lines = LogLines();
    EXPECT_TRUE(lines[0].endsWith("\trec.dat\tSLV12")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Czas\tSIG(4)");
    // The simulator's SIG wanders a few counts around 100.
    for (const QString& line : lines.mid(2)) {
        const QRegularExpressionMatch match = kValueLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // The simulator moves SIG a few counts, so values from 97 to 103 are accepted.
        EXPECT_NEAR(match.captured(1).toInt(), 100, 3);
    }
}

TEST_F(RecordingTest, StoppingReenablesTheSideControlsForTheFocusedRegister) {
    Connect();
    RecordFromMenu(u"NASTAWA");
    ASSERT_TRUE(WaitForValueLines(1));
    EXPECT_FALSE(Find<QLineEdit>("eVal").isEnabled());
    PressRecordButton();
    ExpectIdle("released");
    // After the stop the side controls follow the focused register again; NASTAWA is read-write
    // with value 5, so the value field and its button come back.
    EXPECT_TRUE(Find<QLineEdit>("eVal").isEnabled()) << "NASTAWA is writable";
    EXPECT_EQ(Find<QLineEdit>("eVal").text(), "5");
    EXPECT_TRUE(Find<QPushButton>("Button1").isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("ePeriod").isEnabled());
}

TEST_F(RecordingTest, DisconnectAndResetStopTheTimerButKeepTheButtonDown) {
    Connect();
    const std::string port = sim->PortName();
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    for (const Case& c : {Case{"disconnect", [&] { PickPort("odłączony"); }},
                          Case{"reset", [&] { ClickButton(&Find<QPushButton>("btReset")); }}}) {
        SCOPED_TRACE(c.name);
        // The disconnect case leaves the port closed, so each round reconnects before it starts
        // recording.
        if (!form->Connected()) PickPort(QString::fromStdString(port));
        RecordFromMenu(u"STALA");
        ASSERT_TRUE(WaitForValueLines(1));
        c.stop();
        ExpectIdle(c.name);
        EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
        EXPECT_TRUE(Find<QLineEdit>("ePeriod").isEnabled());
        const int lines = static_cast<int>(LogLines().size());
        // Waiting five periods, 100 ms, would let several ticks run if the timer were still going.
        QTest::qWait(5 * kFastPeriod);
        if (std::string(c.name) == "reset") {
            // The Reset's own reply is logged in the recording form after the stop's empty line.
            ASSERT_GE(LogLines().size(), 2);
            // For Reset the device's reply comes after the stop's empty line, so the last two
            // lines counted are "" and then a value line.
            EXPECT_EQ(LogLines()[lines - 2], "");
            EXPECT_TRUE(IsValueLine(LogLines()[lines - 1])) << LogLines()[lines - 1].toStdString();
        } else {
            EXPECT_EQ(LogLines().last(), "");
        }
        EXPECT_EQ(LogLines().size(), lines) << "no tick reads after the stop";

        // Reads made while the button is still down are logged in the recording form.
        if (!form->Connected()) PickPort(QString::fromStdString(port));
        // With the button still down, a manual read is logged as time and value; after release the
        // same read logs "STALA\t7".
        DoubleClick(IndexOf(u"STALA"));
        EXPECT_TRUE(IsValueLine(LogLines().last(), "7")) << LogLines().last().toStdString();
        PressRecordButton();
        EXPECT_FALSE(Find<QToolButton>("spbRec").isChecked());
        EXPECT_EQ(LogLines().last(), "");
        DoubleClick(IndexOf(u"STALA"));
        EXPECT_EQ(LogLines().last(), "STALA\t7");
    }
}

TEST_F(RecordingTest, ALostDeviceStopsTheRecording) {
    Connect();
    RecordFromMenu(u"STALA");
    ASSERT_TRUE(WaitForValueLines(1));
    // Stopping the simulator makes the device vanish; that ends the recording and the connection
    // but leaves the button down.
    sim->Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->WinState().Recording; }, 10000));
    ExpectIdle("device lost");
    EXPECT_FALSE(form->Connected());
    EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
}

TEST_F(RecordingTest, ADeviceLostOnTheFirstReadLeavesNoTimerRunning) {
    PtyPair line;
    ChooseDevice("rec.dat");
    PickPort(QString::fromStdString(line.SlavePath()));
    ASSERT_TRUE(form->Connected());
    // Closing the master side of the pseudo-terminal makes the very first read fail, so the start
    // must not leave a timer running.
    line.CloseMaster();
    RecordFromMenu(u"STALA");
    ExpectIdle("lost on the first read");
    EXPECT_TRUE(Find<QLineEdit>("ePeriod").isEnabled());
    EXPECT_FALSE(form->Connected());
}

TEST_F(RecordingTest, AReloadedMapEndsTheRecordingAndTheMenuWaitsForAClick) {
    Connect();
    RecordFromMenu(u"STALA");
    ASSERT_TRUE(WaitForValueLines(1));
    // Choosing the same map again reloads it; nodes of the old tree are gone, so the recording
    // must end.
    ChooseDevice("rec.dat");
    ExpectIdle("map reloaded");
    PressRecordButton();
    // After the reload no register is current until a row is clicked, which is why the next start
    // goes through a row's menu.
    EXPECT_EQ(MarkedNode(form->WinState().CurNode), nullptr) << "no register of the new map is current yet";
    // The menu of a row of the new map records that row.
    RecordFromMenu(u"STALA");
    ASSERT_TRUE(WaitForValueLines(1));
    EXPECT_EQ(MarkedNode(form->WinState().RecNode), Node(u"STALA"));
    PressRecordButton();
    ExpectIdle("stopped again");
}

TEST_F(RecordingTest, ASlaveTextThatIsNoNumberEndsTheStartInTheErrorBox) {
    Connect();
    TypeInto(&Find<QLineEdit>("eSlave"), "abc");
    RecordFromMenu(u"STALA");
    // A slave text that is no integer stops the start with exactly one box and leaves nothing
    // running.
    EXPECT_EQ(presenter.errors, QStringList{"'abc' is not a valid integer value"});
    ExpectIdle("start failed");
    EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
}

TEST_F(RecordingTest, ASlaveTextBrokenDuringARecordingStopsItWithOneBox) {
    Connect();
    RecordFromMenu(u"STALA");
    ASSERT_TRUE(WaitForValueLines(1));
    // With no device type shown, a changed slave text reloads nothing; the next tick meets it.
    TypeInto(Find<QComboBox>("cbxDevice").lineEdit(), "");
    TypeInto(&Find<QLineEdit>("eSlave"), "abc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.errors.isEmpty(); }, 10000));
    // The extra five periods show that later ticks add no second box.
    QTest::qWait(5 * kFastPeriod);
    EXPECT_EQ(presenter.errors, QStringList{"'abc' is not a valid integer value"});
    ExpectIdle("stopped by the failing tick");
    EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
    EXPECT_EQ(LogLines().last(), "");
}

TEST_F(RecordingTest, ThePeriodFieldFallsBackTo1000AndKeepsItsText) {
    Connect();
    Click(IndexOf(u"STALA"));
    QLineEdit& period = Find<QLineEdit>("ePeriod");
    ASSERT_TRUE(period.isEnabled());
    form->activateWindow();
    struct Case {
        const char* typed;
        int period;
    };
    // Text that is no number, zero, a negative or empty falls back to 1000; "$20" reads as
    // hexadecimal, 2 × 16 = 32; and "1" shows that 1 ms is allowed.
    for (const Case c : {Case{"250", 250}, Case{"abc", 1000}, Case{"0", 1000}, Case{"-5", 1000}, Case{"", 1000},
                         Case{"$20", 32}, Case{"1", 1}}) {
        period.setFocus();
        period.selectAll();
        QTest::keyClicks(&period, c.typed);
        // Typing nothing leaves the selected text in place, so Delete removes it to make the field
        // truly empty.
        if (*c.typed == '\0') QTest::keyClick(&period, Qt::Key_Delete);
        Tree().setFocus();  // leaving the field
        QApplication::processEvents();
        EXPECT_EQ(form->WinState().RecPeriod, c.period) << c.typed;
        EXPECT_EQ(period.text(), c.typed);
    }
    // "abc" left in the field must make the next recording's timer run at 1000 ms.
    TypeInto(&period, "abc");
    LeaveField(&period);
    RecordFromMenu(u"STALA");
    EXPECT_EQ(Find<QTimer>("RecordingTimer").interval(), 1000);
    PressRecordButton();
}

class RecordingStartUpTest : public WindowTest {};

TEST_F(RecordingStartUpTest, AStoredIntervalBelow1msOrNoIntegerGives1000) {
    for (const char* stored : {"0", "-20", "szybko", "", "500"}) {
        dir.WriteFile("kvb10cfg.INI", std::string("[Rejestracja]\nInterval=") + stored + "\n");
        OpenWindow();
        // Of the stored values only "500" is a whole number of at least 1, so every other one
        // starts the window at 1000 while the field still shows the stored text.
        EXPECT_EQ(form->WinState().RecPeriod, std::string(stored) == "500" ? 500 : 1000) << stored;
        EXPECT_EQ(Find<QLineEdit>("ePeriod").text(), stored);
        CloseWindow();
    }
}

TEST_F(RecordingTest, ClosingTheWindowStopsTheRecordingFirst) {
    Connect();
    RecordFromMenu(u"STALA");
    ASSERT_TRUE(WaitForValueLines(2));
    CloseWindow();
    QFile log(QString::fromStdString((dir / "kvb10cfg.log").string()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The saved log ends with a value line of 7 and then the stop's empty line, so the recording
    // is stopped before the log is written.
    EXPECT_TRUE(text.endsWith("\t7\r\n\r\n")) << text.right(40).toStdString();
}

// A long recording: the pane's append stays constant time, whatever the pane already holds.
TEST_F(RecordingTest, AppendingStaysConstantTimeOver100000Lines) {
    constexpr int kLines = 100000;
    constexpr int kSample = 10000;
    QElapsedTimer clock;
    qint64 firstNs = 0;
    clock.start();
    for (int i = 0; i < kLines; ++i) {
        if (i == kSample) firstNs = clock.nsecsElapsed();
        if (i == kLines - kSample) clock.restart();
        form->AppendLogLine(u"12:34:56\t" + QString::number(1000 + i % 50).toStdU16String());
        // The window keeps painting while a recording runs.
        if (i % 1000 == 0) QApplication::processEvents();
    }
    const qint64 lastNs = clock.nsecsElapsed();
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1").document()->blockCount(), kLines);
    // Nanoseconds over 10000 lines, divided by 1000, give microseconds per line; 50,000,000 ns,
    // for example, is 5 µs per line.
    const double firstPerLine = static_cast<double>(firstNs) / kSample / 1000.0;
    const double lastPerLine = static_cast<double>(lastNs) / kSample / 1000.0;
    RecordProperty("first_10000_us_per_line", QString::number(firstPerLine, 'f', 2).toStdString());
    RecordProperty("last_10000_us_per_line", QString::number(lastPerLine, 'f', 2).toStdString());
    std::printf("append: first 10000 lines %.2f us/line, last 10000 lines %.2f us/line\n", firstPerLine,
                lastPerLine);
    // The last block may be up to three times slower than the first plus 20 µs; with 2 µs at first
    // it must stay under 26 µs, which allows noise but not cost that grows with the pane.
    EXPECT_LT(lastPerLine, 3 * firstPerLine + 20.0);
}

}  // namespace
}  // namespace kvb::test
