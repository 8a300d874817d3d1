// Recording a group and a CSV file from the window against the simulator: the log's tick lines,
// the CSV file's rows against the simulator's values, a pulled device, a file that stops taking
// rows, starts that cannot begin, the trend window, and the option kept in the settings file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "tests/support/program_run.h"
#include "tests/ui/ui_fixture.h"
#include "ui/trend_view.h"
#include "ui/trend_window.h"

namespace kvb::test {
namespace {

constexpr int kPeriod = 50;
const QRegularExpression kTickTime(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\t"));
const QRegularExpression kIsoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));

// The test map with "Odczyty" tagged for recording and a writable register added to it (the
// simulator serves the map's values); "Puste", tagged, with no register; "STALA" (WORD RO 7 at 20,
// MON) alone.
void BuildGroupMap(RegisterMap& map) {
    BuildTestMap(map);
    RegisterNode& group = *FindNodeByName(map, u"Odczyty");
    group.descriptor.Tag = u"MON";
    Add(map, &group, {u"NAST", u"9", u"WORD", u"1", u"RW", u"5"});
    RegisterNode& empty = AddGroup(map, u"Puste");
    empty.descriptor.Tag = u"MON";
    Add(map, nullptr, {u"STALA", u"20", u"WORD", u"1", u"RO", u"7", u"MON"});
}

const QString kGroupHeader = QStringLiteral("Czas\tW1(0)\tI1(1)\tR1(2)\tP1(4)\tT1(6)\tH1(8)\tNAST(9)");
const QStringList kCsvHeader = {"Czas", "Czas od startu [s]", "W1 (0)", "I1 (1)", "R1 (2)", "P1 (4)",
                                "T1 (6)", "H1 (8)", "NAST (9)"};
// The simulator's values as CSV cells: numbers with a decimal point, HEX as its number, text as is.
const QStringList kCsvCells = {"42", "-2", "1.5", "1.5", "AB", "42", "5"};

// The rows of a CSV file, each split at its commas (no field here is quoted).
QList<QStringList> CsvRows(const std::filesystem::path& file) {
    QList<QStringList> rows;
    const QString text = QString::fromStdString(ReadWholeFile(file));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) rows << line.split(u',');
    return rows;
}

class GroupRecordingTest : public WindowTest {
protected:
    GroupRecordingTest() {
        RegisterMap map;
        BuildGroupMap(map);
        SaveMap("grp.dat", map);
        dir.WriteFile("kvb10cfg.INI", "[Rejestracja]\nInterval=" + std::to_string(kPeriod) + "\n");
        OpenWindow();
        form->SetCsvFileChooser([this](QWidget*, const QString& proposed) {
            proposals << proposed;
            return csvAnswer;
        });
        sim = ConnectToSimulator("grp.dat");
    }

    QToolButton& RecordButton() const { return Find<QToolButton>("spbRec"); }

    void CheckCsv(bool on) {
        auto& box = Find<QCheckBox>("cbCsv");
        if (box.isChecked() != on) QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
        ASSERT_EQ(box.isChecked(), on);
    }

    void RecordFromMenu(const std::u16string& name) { RowMenu(IndexOf(name), &Find<QAction>("mnRejestracja")); }

    void PressRecordButton() {
        QTest::mouseClick(&RecordButton(), Qt::LeftButton);
        QApplication::processEvents();
        Settle();
    }

    QStringList TickLines() const { return LogLines().filter(kTickTime); }

    bool WaitForTicks(int count) {
        return QTest::qWaitFor([&] { return TickLines().size() >= count; }, 15000);
    }

    // Records `name` into `csv` for `ticks` ticks and stops with the record button.
    void RecordInto(const std::u16string& name, const std::filesystem::path& csv, int ticks) {
        CheckCsv(true);
        csvAnswer = QString::fromStdString(csv.string());
        RecordFromMenu(name);
        ASSERT_TRUE(form->WinState().Recording);
        ASSERT_TRUE(WaitForTicks(ticks));
        PressRecordButton();
        ASSERT_FALSE(form->WinState().Recording);
    }

    const TrendStore* TrendShown() const {
        const TrendWindow* trend = form->Recording().Trend();
        return trend != nullptr ? trend->View().Store() : nullptr;
    }

    // Each row a tick: its time, seconds rising by a period on the whole, and `cells`.
    static void ExpectRows(const QList<QStringList>& rows, const QStringList& cells) {
        double last = -1.0;
        for (const QStringList& row : rows) {
            ASSERT_EQ(row.size(), 2 + cells.size()) << row.join(u',').toStdString();
            EXPECT_TRUE(kIsoTime.match(row[0]).hasMatch()) << row[0].toStdString();
            const double seconds = row[1].toDouble();
            EXPECT_GT(seconds, last);
            last = seconds;
            EXPECT_EQ(row.mid(2), cells);
        }
        if (rows.size() < 3) return;
        const double span = rows.last()[1].toDouble() - rows.front()[1].toDouble();
        EXPECT_GE(span / (rows.size() - 1), kPeriod * 0.9 / 1000) << "ticks never come faster than the period";
    }

    std::unique_ptr<SimProcess> sim;
    QString csvAnswer;
    QStringList proposals;
};

TEST_F(GroupRecordingTest, AGroupOfEveryTypeGivesALinePerTickAndACsvRowPerTick) {
    const std::filesystem::path csv = dir / "odczyty.csv";
    ASSERT_NO_FATAL_FAILURE(RecordInto(u"Odczyty", csv, 4));

    ASSERT_EQ(proposals.size(), 1);
    const QString proposed = proposals.front();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/grp_SLV1_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.csv$"))
                    .match(proposed)
                    .hasMatch())
        << proposed.toStdString();

    const QStringList lines = LogLines();
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].endsWith("\tgrp.dat\tSLV1")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], kGroupHeader);
    const QStringList ticks = TickLines();
    EXPECT_EQ(lines.mid(2, ticks.size()), ticks) << "the first tick follows the header, each tick one line";
    for (const QString& tick : ticks)
        EXPECT_EQ(tick.section(u'\t', 1), QStringLiteral("42\t-2\t1,50\t1,5000000000\tAB\t$2A\t5"));
    EXPECT_EQ(lines.last(), "") << "the stop's empty line";

    const QList<QStringList> rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), 1 + ticks.size()) << "a row per tick, written as it came";
    EXPECT_EQ(rows.front(), kCsvHeader);
    ExpectRows(rows.mid(1), kCsvCells);

    const TrendStore* shown = TrendShown();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->TickCount(), static_cast<std::size_t>(ticks.size()));
    EXPECT_EQ(shown->RegisterCount(), 7U);
    EXPECT_EQ(shown->NumberAt(0, 3), 1.5);
    auto& window = Find<TrendWindow>("TrendWindow");
    EXPECT_TRUE(window.isVisible()) << "left open after the stop";
    EXPECT_EQ(window.windowTitle(), "Wykres – Odczyty");
    EXPECT_TRUE(presenter.errors.isEmpty()) << presenter.errors.join(u'|').toStdString();
    EXPECT_TRUE(presenter.messages.isEmpty()) << presenter.messages.join(u'|').toStdString();
}

TEST_F(GroupRecordingTest, AOneRegisterRecordingKeepsItsLogLinesAndFeedsTheCsvAndTheTrend) {
    const std::filesystem::path csv = dir / "stala.csv";
    ASSERT_NO_FATAL_FAILURE(RecordInto(u"STALA", csv, 3));
    const QStringList lines = LogLines();
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[1], "Czas\tSTALA(20)");
    const QStringList values = lines.mid(2, lines.size() - 3);
    for (const QString& line : values)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\t7$")).match(line).hasMatch())
            << line.toStdString();
    EXPECT_EQ(lines.last(), "");

    const QList<QStringList> rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), 1 + values.size());
    EXPECT_EQ(rows.front(), (QStringList{"Czas", "Czas od startu [s]", "STALA (20)"}));
    ExpectRows(rows.mid(1), {"7"});
    ASSERT_NE(TrendShown(), nullptr);
    EXPECT_EQ(TrendShown()->TickCount(), static_cast<std::size_t>(values.size()));
    EXPECT_EQ(TrendShown()->NumberAt(0, 0), 7.0);
}

// The simulator killed mid-run, as a pulled adapter: the recording stops, the CSV file holds a
// whole row for every tick before, and the run's end is clean.
TEST_F(GroupRecordingTest, APulledDeviceLeavesEveryRowReadAndACleanEnd) {
    const std::filesystem::path csv = dir / "pulled.csv";
    CheckCsv(true);
    csvAnswer = QString::fromStdString(csv.string());
    RecordFromMenu(u"Odczyty");
    ASSERT_TRUE(WaitForTicks(4));
    kill(sim->Pid(), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->WinState().Recording; }, 15000));
    Settle();
    EXPECT_FALSE(form->Connected());
    EXPECT_EQ(MarkedNode(form->WinState().RecNode), nullptr);
    EXPECT_EQ(LogLines().last(), "") << "the closing line after the last tick's";

    const std::string text = ReadWholeFile(csv);
    EXPECT_TRUE(text.ends_with("\r\n"));
    const QList<QStringList> rows = CsvRows(csv);
    ASSERT_GE(rows.size(), 5);
    // Every tick that read its registers is a whole row; the tick the device went in, if it read
    // anything, has its unread cells empty.
    const QList<QStringList> whole = rows.mid(1, rows.size() - 2);
    ExpectRows(whole, kCsvCells);
    const QStringList last = rows.last();
    ASSERT_EQ(last.size(), kCsvHeader.size());
    for (int i = 2; i < last.size(); ++i)
        EXPECT_TRUE(last[i].isEmpty() || last[i] == kCsvCells[i - 2]) << last.join(u',').toStdString();
    EXPECT_EQ(TrendShown()->TickCount(), static_cast<std::size_t>(rows.size() - 1));
}

// Stopped while a tick's read is on the line (a slow device): that tick still gives its log line
// and its row before the closing line, and the file ends after it.
TEST_F(GroupRecordingTest, AStopDuringAReadKeepsThatTicksLineAndRow) {
    // The window's reply time-out (40 ms) is too short for this device.
    TypeInto(&Find<QLineEdit>("eTimeout"), "1000");
    LeaveField(&Find<QLineEdit>("eTimeout"));
    sim = StartSimulator("grp.dat", {"--turnaround", "300"});
    PickPort(QString::fromStdString(sim->PortName()));
    const std::filesystem::path csv = dir / "slow.csv";
    CheckCsv(true);
    csvAnswer = QString::fromStdString(csv.string());
    RecordFromMenu(u"Odczyty");
    ASSERT_TRUE(WaitForTicks(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Busy(); }, 5000)) << "the next tick's read is on the line";
    const int before = static_cast<int>(TickLines().size());
    PressRecordButton();
    const QStringList lines = LogLines();
    const QStringList ticks = TickLines();
    EXPECT_EQ(ticks.size(), before + 1) << "the read on the line when the button came up";
    EXPECT_EQ(lines.last(), "");
    EXPECT_EQ(lines[lines.size() - 2], ticks.last()) << "the closing line follows that read's";
    const QList<QStringList> rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), 1 + ticks.size());
    ExpectRows(rows.mid(1), kCsvCells);
}

// A file that stops taking rows (its size limit reached) stops the recording with the reason;
// the rows written before stay whole.
TEST_F(GroupRecordingTest, ACsvFileThatStopsTakingRowsStopsTheRecordingWithItsError) {
    const std::filesystem::path csv = dir / "full.csv";
    CheckCsv(true);
    csvAnswer = QString::fromStdString(csv.string());
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    // The header and about three rows.
    rlimit limited = before;
    limited.rlim_cur = 350;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    RecordFromMenu(u"Odczyty");
    const bool stopped = QTest::qWaitFor([&] { return !form->WinState().Recording; }, 15000);
    Settle();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(stopped);

    ASSERT_EQ(presenter.errors.size(), 1);
    EXPECT_TRUE(presenter.errors.front().startsWith("nie można zapisać pliku " + QString::fromStdString(csv.string())))
        << presenter.errors.front().toStdString();
    EXPECT_TRUE(RecordButton().isChecked()) << "as after any stop the window makes";
    EXPECT_TRUE(Tree().isEnabled());
    const QList<QStringList> rows = CsvRows(csv);
    ASSERT_GE(rows.size(), 2);
    ExpectRows(rows.mid(1), kCsvCells);
    EXPECT_TRUE(ReadWholeFile(csv).ends_with("\r\n"));
    PressRecordButton();
}

TEST_F(GroupRecordingTest, AStartThatCannotBeginSaysWhyAndReadsNothing) {
    struct Case {
        const char* name;
        std::u16string node;
        bool csv;
        QString answer;
        QString error;
    };
    const QString missing = QString::fromStdString((dir / "brak" / "x.csv").string());
    for (const Case& c : {Case{"cancelled", u"Odczyty", true, {}, {}},
                          Case{"no such folder", u"STALA", true, missing, "nie można utworzyć pliku " + missing},
                          Case{"no register", u"Puste", false, {}, "Grupa „Puste” nie ma rejestrów do odczytu"}}) {
        SCOPED_TRACE(c.name);
        presenter.errors.clear();
        LogMenu("Wyczy1");
        CheckCsv(c.csv);
        csvAnswer = c.answer;
        RecordFromMenu(c.node);
        EXPECT_FALSE(form->WinState().Recording);
        EXPECT_FALSE(Find<QTimer>("RecordingTimer").isActive());
        EXPECT_EQ(MarkedNode(form->WinState().RecNode), nullptr);
        EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join(u'|').toStdString();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(presenter.errors.isEmpty());
        } else {
            ASSERT_EQ(presenter.errors.size(), 1);
            EXPECT_TRUE(presenter.errors.front().startsWith(c.error)) << presenter.errors.front().toStdString();
        }
        EXPECT_TRUE(RecordButton().isChecked()) << "as after any start that fails";
        PressRecordButton();
    }
    EXPECT_EQ(form->Recording().Trend(), nullptr) << "no run, no trend";
}

// With "Debug" each exchange has its line before the tick's: one request for the whole group in
// blocks, a request per register without.
TEST_F(GroupRecordingTest, AGroupTickReadsInBlocksAsTheOptionSays) {
    LogMenu("logDebug");
    for (const bool blocks : {true, false}) {
        SCOPED_TRACE(blocks ? "in blocks" : "one by one");
        auto& option = Find<QCheckBox>("cbxBlocks");
        if (option.isChecked() != blocks) ClickButton(&option);
        ASSERT_EQ(option.isChecked(), blocks);
        LogMenu("Wyczy1");
        RecordFromMenu(u"Odczyty");
        ASSERT_TRUE(WaitForTicks(2));
        PressRecordButton();
        const QStringList lines = LogLines();
        const int ticks = static_cast<int>(TickLines().size());
        const auto count = [&](const QString& part) { return static_cast<int>(lines.filter(part).size()); };
        EXPECT_EQ(count(QStringLiteral("\t$0103")), ticks * (blocks ? 1 : 7)) << lines.join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("(w bloku)")), blocks ? ticks * 6 : 0);
    }
}

TEST_F(GroupRecordingTest, TheCsvOptionIsKeptInTheSettingsFile) {
    CheckCsv(true);
    CloseWindow();
    EXPECT_NE(ReadWholeFile(dir / "kvb10cfg.INI").find("[Rejestracja]\nInterval=50\nCsv=1\n"), std::string::npos);
    OpenWindow();
    EXPECT_TRUE(Find<QCheckBox>("cbCsv").isChecked());
}

}  // namespace
}  // namespace kvb::test
