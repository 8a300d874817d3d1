// The calibration histogram: runs of "R2" against a scripted device and the simulator, the counts,
// bars, labels, statistics and axes they leave, and the values that cannot be placed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <bit>
#include <cmath>
#include <set>

#include "ui/calibration_counts.h"
#include "tests/modbus/frame_bytes.h"
#include "tests/modbus/scripted_device.h"
#include "tests/support/pty_pair.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

using Counts = std::vector<std::pair<std::u16string, long long>>;
using Bars = std::vector<CalibrationBar>;

// The reply of slave 1 to a read of one INT register.
DeviceStep IntReply(std::int16_t value) {
    // The cast keeps the two's-complement bits, so -5 goes out as 0xFFFB; the high byte comes
    // first.
    const auto word = static_cast<std::uint16_t>(value);
    // Slave 1, function 3, a byte count of 2, then the two data bytes.
    return DeviceStep::Reply(WithCrc({1, 3, 2, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)}));
}

// The reply to a read of one REAL (two registers, the low 16 bits first).
DeviceStep RealReply(float value) {
    // The float's 32 IEEE bits are split into two 16-bit words; the low word goes first, and each
    // word is sent high byte first.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto low = static_cast<std::uint16_t>(bits), high = static_cast<std::uint16_t>(bits >> 16);
    return DeviceStep::Reply(WithCrc({1, 3, 4, static_cast<std::uint8_t>(low >> 8), static_cast<std::uint8_t>(low),
                                      static_cast<std::uint8_t>(high >> 8), static_cast<std::uint8_t>(high)}));
}

DeviceStep CorruptReply() {
    Bytes bytes = WithCrc({1, 3, 2, 0, 100});
    // Flipping the frame's last byte makes the reply fail its check; the corrupt-reply test below
    // shows that such a reply reaches the run as an empty value.
    bytes.back() ^= 0xFF;
    return DeviceStep::Reply(bytes);
}

// The answer to "Reset": the diagnostics request echoed.
DeviceStep ResetEcho() { return DeviceStep::Reply(WithCrc({1, 8, 0x00, 0x01, 0xFF, 0x00})); }

// "Kalibracja" holding the register `name` (RO, CAL, at 8) of the given type, and "Inne" holding
// the plain register W (WORD RO at 9).
void BuildCalibrationMap(RegisterMap& map, const std::u16string& name, const std::u16string& dataType) {
    RegisterNode& calibration = AddGroup(map, u"Kalibracja");
    const std::u16string count = dataType == u"REAL" ? u"2" : u"1";
    Add(map, &calibration, {name, u"8", dataType, count, u"RO", u"0", u"CAL"});
    RegisterNode& other = AddGroup(map, u"Inne");
    Add(map, &other, {u"W", u"9", u"WORD", u"1", u"RO", u"1"});
}

// Under the default rounding mode, nearbyint rounds halves to even, the same rule the chart uses
// for bar widths.
long long RoundHalfEven(double value) { return static_cast<long long>(std::nearbyint(value)); }

// Each test opens the window, then prepares the map and the port and scripts the device answers it
// needs.
class CalibrationTest : public WindowTest {
protected:
    CalibrationTest() { OpenWindow(); }

    // The map chosen, the pseudo-terminal's port picked, the calibration register clicked, and a
    // period so long that only the test's own ticks read after the first read.
    void Prepare(const std::u16string& dataType = u"INT", const std::u16string& name = u"R2") {
        RegisterMap map;
        BuildCalibrationMap(map, name, dataType);
        SaveMap("cal.dat", map);
        ChooseDevice("cal.dat");
        PickPort(QString::fromStdString(line.SlavePath()));
        ASSERT_TRUE(form->Connected());
        // The clicked register is the one whose row menu StartRun opens later.
        Click(IndexOf(name));
        TypeInto(&Find<QLineEdit>("ePeriod"), "600000");
        LeaveField(&Find<QLineEdit>("ePeriod"));
        registerName = name;
    }

    // "Kalibracja" from the calibration register's menu.
    void StartRun() { RowMenu(IndexOf(registerName), &Find<QAction>("mnKalibracja")); }

    // The scripted device answers reads on the pseudo-terminal with these steps in order; a new
    // script replaces the previous device.
    void Script(std::vector<DeviceStep> steps) { device = std::make_unique<ScriptedDevice>(line, std::move(steps)); }

    CalibrationChart& Chart() const { return Find<CalibrationChart>("CalibrationPlot"); }
    QString Label(const char* name) const { return Chart().findChild<QLabel*>(QString::fromLatin1(name))->text(); }

    // Value and count pairs in recording order, so comparing them also checks the order of first
    // appearance.
    Counts CountsNow() const {
        Counts counts;
        for (const CalibrationEntry& entry : form->Recording().CalibrationCounts())
            counts.emplace_back(entry.value, entry.count);
        return counts;
    }

    // The sum of all counts, which is the number of replies the recording has taken in.
    long long CountedReplies() const {
        long long total = 0;
        for (const CalibrationEntry& entry : form->Recording().CalibrationCounts()) total += entry.count;
        return total;
    }

    // A reply of a calibration run as the engine reports it: the window counts it and shows it.
    void Feed(const std::u16string& value) { form->AddCalibrationValue(value); }

    PtyPair line;
    std::unique_ptr<ScriptedDevice> device;
    std::u16string registerName = u"R2";
};

// StartRun makes the first read at once; each Tick makes one more read from the script.
TEST_F(CalibrationTest, TheFirstReplyKeepsItsBarAndEveryReplyCountsOnce) {
    Prepare();
    Script({IntReply(100), IntReply(100)});
    StartRun();
    EXPECT_TRUE(Find<QCheckBox>("cbCal").isChecked());
    EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
    EXPECT_TRUE(form->WinState().Recording);
    EXPECT_TRUE(Find<QWidget>("Chart1").isVisible());
    EXPECT_FALSE(Find<QLineEdit>("eVal").isEnabled());
    EXPECT_FALSE(Find<QPushButton>("Button1").isEnabled());
    EXPECT_EQ(Find<QLineEdit>("eNode").text(), "R2");
    EXPECT_EQ(CountsNow(), (Counts{{u"100", 1}}));
    EXPECT_EQ(Chart().Series1(), (Bars{{100, 1}}));
    EXPECT_EQ(Label("Label10"), "100");
    EXPECT_EQ(Find<QLineEdit>("eVal").text(), "100");
    EXPECT_EQ(Label("Label11"), "2") << "the two header lines come before the reply's line";
    EXPECT_EQ(Chart().BarWidth(), RoundHalfEven(Chart().width() / 20.0));
    EXPECT_GT(Chart().width(), 200) << "scaled to the chart as shown";

    // The second reply of 100 raises that value's bar to height 2.
    Tick();
    EXPECT_EQ(CountsNow(), (Counts{{u"100", 2}}));
    EXPECT_EQ(Chart().Series1(), (Bars{{100, 2}})) << "the taller bar of a value replaces the shorter";
    // 100 alone gives 91..109, and a count of 2 gives an axis top of 2.4 rounded, which is 2.
    EXPECT_EQ(Chart().ValueAxis(), (ChartAxis{91, 109}));
    EXPECT_EQ(Chart().CountAxis(), (ChartAxis{0, 2}));
    EXPECT_EQ(Chart().Stats().Count(), 2);
    EXPECT_EQ(Chart().Stats().Mean(), 100);
    // The two header lines plus one line for each of the two replies.
    EXPECT_EQ(LogLines().size(), 4);

    // Clicking the record button ends the run and unchecks the calibration box.
    QTest::mouseClick(&Find<QToolButton>("spbRec"), Qt::LeftButton);
    EXPECT_FALSE(Find<QCheckBox>("cbCal").isChecked());
    EXPECT_FALSE(form->WinState().Recording);
    EXPECT_EQ(Chart().Series1(), (Bars{{100, 2}})) << "the chart stays after the run";
    EXPECT_TRUE(presenter.errors.isEmpty());
}

// Counts after each reply: 100 leads 1-0; at 1-1 and at 2-2 the earlier 100 stays on top; at 2-3
// 101 takes over, which is what mostFrequent lists.
TEST_F(CalibrationTest, TiesKeepTheFirstValueAndTheLabelsFollowEveryReply) {
    Prepare();
    const std::vector<std::int16_t> replies{100, 101, 100, 101, 101};
    std::vector<DeviceStep> steps;
    for (const std::int16_t value : replies) steps.push_back(IntReply(value));
    Script(std::move(steps));
    const QStringList mostFrequent{"100", "100", "100", "100", "101"};

    StartRun();
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i > 0) Tick();
        SCOPED_TRACE(i);
        EXPECT_EQ(Label("Label10"), mostFrequent[static_cast<qsizetype>(i)]);
        EXPECT_EQ(Find<QLineEdit>("eVal").text(), mostFrequent[static_cast<qsizetype>(i)]);
        EXPECT_EQ(Label("Label11").toInt(), LogLines().size() - 1) << "one less than the lines after the reply";
    }
    EXPECT_EQ(CountsNow(), (Counts{{u"100", 2}, {u"101", 3}}));
    EXPECT_EQ(Chart().Series1(), (Bars{{100, 2}, {101, 3}}));
    // Span 1 gives 91..110; the tallest count, 3, gives 3.6, rounded to 4.
    EXPECT_EQ(Chart().ValueAxis(), (ChartAxis{91, 110}));
    EXPECT_EQ(Chart().CountAxis(), (ChartAxis{0, 4}));
    const CalibrationStats& stats = Chart().Stats();
    EXPECT_EQ(stats.Count(), 5);
    // Mean (2·100 + 3·101) / 5 = 100.6. The squared deviations are 2·0.36 + 3·0.16 = 1.2, divided
    // by 4.
    EXPECT_DOUBLE_EQ(stats.Mean(), 100.6);
    EXPECT_NEAR(stats.StdDev(), std::sqrt(1.2 / 4), 1e-12);
    EXPECT_EQ(stats.Spread(), 1);
    EXPECT_EQ(Label("lbStatCount"), "n: 5");
    EXPECT_EQ(Label("lbStatMean"), "średnia: 100,60");
}

TEST_F(CalibrationTest, TheValueAxisKeepsItsMarginsForEverySpanAndSign) {
    struct Case {
        std::vector<std::u16string> values;
        ChartAxis valueAxis;
        double countMaximum;
    };
    // "$10" is read as 16, so 16..20 spans 4 and is padded by 7 on each side to 9..27. Three
    // replies of 100 give a count top of 3.6, rounded to 4.
    const Case cases[] = {
        {{u"100"}, {91, 109}, 1},
        {{u"100", u"101"}, {91, 110}, 1},
        {{u"100", u"117"}, {99, 118}, 1},
        {{u"100", u"118"}, {100, 118}, 1},
        {{u"100", u"119"}, {80, 139}, 1},
        {{u"100", u"100", u"100"}, {91, 109}, 4},
        {{u"$10", u"20"}, {9, 27}, 1},
        {{u"-5", u"-3", u"-5"}, {-13, 5}, 2},
        {{u"-300", u"-310"}, {-314, -296}, 1},
    };
    // The values are fed straight to the window, without a device, so the chart view is switched
    // on by hand.
    form->SetCalibrationView(true);
    QApplication::processEvents();
    for (const Case& c : cases) {
        // Each case starts from empty counts and no bars, so the axes come from that case's values
        // alone.
        form->Recording().ClearCalibrationCounts();
        Chart().ClearBars();
        for (const std::u16string& value : c.values) Feed(value);
        const std::string values = QString::fromStdU16String(c.values.front() + u".." + c.values.back()).toStdString();
        EXPECT_EQ(Chart().ValueAxis(), c.valueAxis) << values;
        EXPECT_EQ(Chart().CountAxis(), (ChartAxis{0, c.countMaximum})) << values;
        // One bar for each distinct text among the values.
        EXPECT_EQ(Chart().Series1().size(), std::set<std::u16string>(c.values.begin(), c.values.end()).size()) << values;
    }
    EXPECT_TRUE(presenter.errors.isEmpty());
}

TEST_F(CalibrationTest, NegativeReadingsArePlaced) {
    Prepare();
    Script({IntReply(-5), IntReply(-3), IntReply(-5)});
    StartRun();
    Tick();
    Tick();
    EXPECT_EQ(CountsNow(), (Counts{{u"-5", 2}, {u"-3", 1}}));
    EXPECT_EQ(Chart().Series1(), (Bars{{-5, 2}, {-3, 1}}));
    EXPECT_EQ(Chart().ValueAxis(), (ChartAxis{-13, 5}));
    EXPECT_EQ(Label("Label10"), "-5");
    // (-5 - 3 - 5) / 3.
    EXPECT_NEAR(Chart().Stats().Mean(), -13.0 / 3, 1e-12);
    EXPECT_TRUE(presenter.errors.isEmpty());
}

// A REAL reply is formatted with two decimals and a comma, which is never a valid integer text.
// Such a value is still counted, but it gives no bar and no statistic, and each reply of it raises
// its own error box.
TEST_F(CalibrationTest, AValueThatIsNoIntegerIsCountedAndReportedOnceAndTheRunGoesOn) {
    Prepare(u"REAL");
    Script({RealReply(12.5F), RealReply(12.5F), RealReply(3.0F)});
    StartRun();
    EXPECT_TRUE(presenter.errors.isEmpty()) << "not while the reply is being handled";
    // The recording timer stays stopped until the error box has been shown and closed.
    EXPECT_FALSE(Find<QTimer>("RecordingTimer").isActive()) << "held until the box is closed";
    QApplication::processEvents();
    EXPECT_EQ(presenter.errors, QStringList{"'12,50' is not a valid integer value"});
    EXPECT_TRUE(Find<QTimer>("RecordingTimer").isActive()) << "the run goes on";
    EXPECT_EQ(CountsNow(), (Counts{{u"12,50", 1}}));
    EXPECT_TRUE(Chart().Series1().empty());
    EXPECT_EQ(Chart().Stats().Count(), 0);
    EXPECT_EQ(Label("Label10"), "---");

    Tick();
    QApplication::processEvents();
    EXPECT_EQ(presenter.errors.size(), 2);
    EXPECT_EQ(CountsNow(), (Counts{{u"12,50", 2}}));
    Tick();
    QApplication::processEvents();
    ASSERT_EQ(presenter.errors.size(), 3);
    EXPECT_EQ(presenter.errors[2], "'3,00' is not a valid integer value") << "a REAL is never an integer text";
}

// The corrupt reply arrives as an empty value: it is counted under the empty text and reported
// once, and the next good reply raises 100 to 2.
TEST_F(CalibrationTest, TheEmptyValueOfACorruptReplyIsReportedAndTheRunGoesOn) {
    Prepare();
    Script({IntReply(100), CorruptReply(), IntReply(100)});
    StartRun();
    Tick();
    QApplication::processEvents();
    EXPECT_EQ(presenter.errors, QStringList{"'' is not a valid integer value"});
    Tick();
    QApplication::processEvents();
    // Still one report, because the third reply is a valid 100.
    EXPECT_EQ(presenter.errors.size(), 1);
    EXPECT_EQ(CountsNow(), (Counts{{u"100", 2}, {u"", 1}}));
    EXPECT_EQ(Chart().Series1(), (Bars{{100, 2}})) << "the taller bar of a value replaces the shorter";
}

// An error box is modal: while it is open the event loop runs inside it. Ticks must neither read
// nor stack further boxes then.
class ModalBoxPresenter : public RecordingPresenter {
public:
    // counted returns the replies counted so far; it is read before and after each box.
    explicit ModalBoxPresenter(std::function<long long()> counted) : counted_(std::move(counted)) {}

    // Mimics a modal box with a 100 ms local event loop. depth records how many boxes are open at
    // once, and readsWhileOpen grows if any reply was counted while this box was open.
    void ShowError(QWidget* parent, const QString& message) override {
        RecordingPresenter::ShowError(parent, message);
        ++depth;
        deepest = std::max(deepest, depth);
        const long long before = counted_();
        QEventLoop box;
        QTimer::singleShot(100, &box, &QEventLoop::quit);
        box.exec();
        if (counted_() != before) ++readsWhileOpen;
        --depth;
    }

    int depth = 0;
    int deepest = 0;
    int readsWhileOpen = 0;

private:
    std::function<long long()> counted_;
};

// A period of 20 would fire many ticks during each 100 ms box. The expectations are that boxes
// never nest, that no read happens while one is open, and that there is exactly one box per
// counted reply.
TEST_F(CalibrationTest, TicksWaitWhileAnErrorBoxIsOpen) {
    Prepare(u"REAL");
    ModalBoxPresenter boxes([this] { return CountedReplies(); });
    form->SetMessagePresenter(&boxes);
    TypeInto(&Find<QLineEdit>("ePeriod"), "20");
    LeaveField(&Find<QLineEdit>("ePeriod"));
    std::vector<DeviceStep> steps(40, RealReply(12.5F));
    Script(std::move(steps));
    StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.errors.size() >= 4; }, 15000));
    QTest::mouseClick(&Find<QToolButton>("spbRec"), Qt::LeftButton);
    QTest::qWait(300);  // boxes still waiting are shown
    EXPECT_EQ(boxes.deepest, 1);
    EXPECT_EQ(boxes.readsWhileOpen, 0);
    EXPECT_EQ(boxes.errors.size(), CountedReplies()) << "one box per reply";
    // boxes is local to this test, so the form is pointed back at the fixture's presenter before
    // boxes is destroyed.
    form->SetMessagePresenter(&presenter);
}

// "Wyczy1" clears the log and the chart's bars and hides the chart, but keeps the counts. The
// run's next reply brings back a bar showing the full count of 3, and Label11 restarts from the
// cleared log.
TEST_F(CalibrationTest, WyczyscHidesTheChartAndTheNextBarShowsTheFullCount) {
    Prepare();
    Script({IntReply(100), IntReply(100), IntReply(100)});
    StartRun();
    Tick();
    LogMenu("Wyczy1");
    EXPECT_FALSE(Find<QWidget>("Chart1").isVisible());
    EXPECT_TRUE(Chart().Series1().empty());
    EXPECT_EQ(CountsNow(), (Counts{{u"100", 2}}));

    Tick();
    EXPECT_EQ(Chart().Series1(), (Bars{{100, 3}}));
    EXPECT_TRUE(Find<QWidget>("Chart1").isVisible()) << "the run's next bar brings it back";
    EXPECT_EQ(Label("Label11"), "0");
    EXPECT_EQ(Chart().Stats().Count(), 3) << "the run's statistics go on";
}

TEST_F(CalibrationTest, ARunThatCannotStartTakesNoRoomForTheEmptyChartAndStaysChecked) {
    struct Case {
        const char* what;
        std::u16string registerName;
        bool portOpen;
        QStringList messages;
        QStringList lines;
    };
    // With the port closed, the run only shows a message and logs nothing. When the map holds R3
    // instead of R2, the run logs "ERR: R2". In both cases the leftover bar is cleared and the
    // chart is hidden, while both buttons stay checked and no recording starts.
    for (const Case& c : {Case{"port closed", u"R2", false, {"brak połączenia !"}, {}},
                          Case{"no R2 in the map", u"R3", true, {}, {"ERR: R2"}}}) {
        SCOPED_TRACE(c.what);
        Prepare(u"INT", c.registerName);
        if (!c.portOpen) PickPort("odłączony");
        Chart().AddBar(5, 1);  // left from an earlier run
        form->SetCalibrationView(false);
        presenter.messages.clear();
        StartRun();
        EXPECT_EQ(presenter.messages, c.messages);
        EXPECT_EQ(LogLines(), c.lines);
        EXPECT_FALSE(Find<QWidget>("Chart1").isVisible()) << "an empty chart takes no room";
        EXPECT_TRUE(Chart().Series1().empty());
        EXPECT_TRUE(Find<QCheckBox>("cbCal").isChecked());
        EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
        EXPECT_FALSE(form->WinState().Recording);
        QTest::mouseClick(&Find<QToolButton>("spbRec"), Qt::LeftButton);
        EXPECT_FALSE(Find<QCheckBox>("cbCal").isChecked());
        // Clears the log so the next case's LogLines comparison starts empty.
        LogMenu("Wyczy1");
    }
}

TEST_F(CalibrationTest, AfterResetTheButtonStaysDownAndEveryReplyStillCounts) {
    Prepare();
    Script({IntReply(100), ResetEcho()});
    StartRun();
    QTest::mouseClick(&Find<QPushButton>("btReset"), Qt::LeftButton);
    // Lets the pending reads, replies and timer events finish before the checks.
    Settle();
    EXPECT_FALSE(form->WinState().Recording);
    EXPECT_FALSE(Find<QTimer>("RecordingTimer").isActive());
    EXPECT_TRUE(Find<QCheckBox>("cbCal").isChecked());
    EXPECT_TRUE(Find<QToolButton>("spbRec").isChecked());
    EXPECT_EQ(CountsNow(), (Counts{{u"100", 2}})) << "the Reset's reply counts R2's value";
    EXPECT_EQ(Chart().Series1(), (Bars{{100, 2}})) << "the taller bar of a value replaces the shorter";
}

// Against the simulator started with seed 7, R2's value is 512. The replies are not scripted, so
// the checks look at consistency rather than exact values: each value within 3 of 512, each bar as
// tall as its count, and the statistics matching the total count.
TEST_F(CalibrationTest, ARunAgainstTheSimulatorLeavesConsistentCountsBarsAndStatistics) {
    RegisterMap map;
    BuildCalibrationMap(map, u"R2", u"INT");
    map.ForEachNode([](RegisterNode& node) {
        if (node.descriptor.Name == u"R2") node.descriptor.Value = u"512";
    });
    SaveMap("sim.dat", map);
    auto sim = StartSimulator("sim.dat", {"--seed", "7"});
    ChooseDevice("sim.dat");
    PickPort(QString::fromStdString(sim->PortName()));
    Click(IndexOf(u"R2"));
    TypeInto(&Find<QLineEdit>("ePeriod"), "20");
    LeaveField(&Find<QLineEdit>("ePeriod"));
    StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountedReplies() >= 30; }, 15000));
    ClickButton(&Find<QToolButton>("spbRec"));

    const QStringList lines = LogLines();
    // Two header lines, at least 30 reply lines and one more line, hence the 3 subtracted below.
    ASSERT_GE(lines.size(), 2 + 30 + 1);
    EXPECT_EQ(CountedReplies(), lines.size() - 3) << "one count per value line";
    long long readings = 0;
    for (const CalibrationEntry& entry : form->Recording().CalibrationCounts()) {
        const int value = QString::fromStdU16String(entry.value).toInt();
        EXPECT_NEAR(value, 512, 3);
        long long tallest = 0;
        // Bars keep the taller height for a value, so the tallest bar must equal the value's
        // count.
        for (const CalibrationBar& bar : Chart().Series1())
            if (bar.value == value) tallest = std::max(tallest, bar.height);
        EXPECT_EQ(tallest, entry.count) << value;
        readings += entry.count;
    }
    EXPECT_EQ(Chart().Stats().Count(), readings);
    EXPECT_EQ(Chart().Series1().size(), form->Recording().CalibrationCounts().size()) << "one bar per distinct value";
    // Label10 shows the text that MostFrequentValue picks from the recording's counts.
    EXPECT_EQ(Label("Label10").toStdU16String(), MostFrequentValue(form->Recording().CalibrationCounts())->value);
    EXPECT_TRUE(presenter.errors.isEmpty());
}

}  // namespace
}  // namespace kvb::test
