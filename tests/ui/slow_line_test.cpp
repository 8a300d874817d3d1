// The window never waits for the line: with a device that takes 800 ms to answer, and a host that
// never answers a connect, a timer on the window's thread keeps firing while a group is read, a
// recording ticks, a reset goes out and the connect hangs; input given meanwhile takes effect
// afterwards, in order; Esc ends a group walk before its next request; closing during an exchange
// ends soon and writes the log.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/loopback_listener.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

const QColor kGreen(0, 255, 0);

// The longest the window's thread may go without handling a 10 ms timer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kLongestGapMs = 100;
#else
constexpr qint64 kLongestGapMs = 50;
#endif

// A 10 ms timer on the window's thread that notes the longest time between two of its ticks.
class TimerGapWatch {
public:
    TimerGapWatch() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
            ++ticks_;
        });
        clock_.start();
        timer_.start();
    }
    qint64 LongestGapMs() const { return longest_; }
    int Ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

class SlowLineTest : public WindowTest {
protected:
    SlowLineTest() {
        std::filesystem::copy_file(std::filesystem::path(KVB_BIN_DIR) / "demo.dat", dir / "demo.dat");
        dir.WriteFile("kvb10cfg.INI", "[Rejestracja]\nInterval=200\n");
        OpenWindow();
        sim = StartSimulator("demo.dat", {"--no-publish", "--turnaround", "800", "--tcp", address});
        ChooseDevice("demo.dat");
        PickPort(QString::fromStdString("tcp://" + address));
    }

    // A double-click on the row now, the answer not waited for.
    void DoubleClickNow(const QModelIndex& index) {
        QTreeView& tree = Tree();
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree.expand(up);
        tree.scrollTo(index);
        QApplication::processEvents();
        const QPoint at = tree.visualRect(index).center();
        QWidget* viewport = tree.viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }

    bool LogHas(const QString& prefix) const {
        const QStringList lines = LogLines();
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(prefix); });
    }

    QString StatusText() const { return Find<QStatusBar>("StatusBar").currentMessage(); }

    std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    std::unique_ptr<SimProcess> sim;
};

TEST_F(SlowLineTest, AGroupReadKeepsTheWindowResponsiveAndAClickMeanwhileRunsAfterIt) {
    ASSERT_EQ(Indicator(), kGreen) << IndicatorReason().toStdString();
    TimerGapWatch watch;
    DoubleClickNow(IndexOf(u"Pomiary"));
    ASSERT_TRUE(form->Busy()) << "the read runs on the worker, not in the click";
    // The group goes out as one block; a click made while it is on the line waits its turn.
    DoubleClickNow(IndexOf(u"Numer seryjny"));
    EXPECT_TRUE(form->Busy());
    Settle();

    EXPECT_LE(watch.LongestGapMs(), kLongestGapMs);
    const QStringList lines = LogLines();
    const auto header = lines.indexOf(QStringLiteral("Pomiary:"));
    ASSERT_GE(header, 0) << lines.join('\n').toStdString();
    ASSERT_GT(lines.size(), header + 7) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[header + 5].startsWith(QStringLiteral("Status\t"))) << "the group is read whole first";
    EXPECT_EQ(lines[header + 6], "") << "and ends with its empty line";
    EXPECT_EQ(lines[header + 7], QStringLiteral("Numer seryjny\tKV10-00042")) << "the click's read comes after it";
    EXPECT_EQ(MarkedNode(form->WinState().CurNode), Node(u"Numer seryjny"));
    EXPECT_EQ(StatusText(), "Gotowe");
}

TEST_F(SlowLineTest, EscEndsAGroupWalkBeforeItsNextRequest) {
    // A request per register, so that the walk has a next request for Esc to come before.
    auto& blocks = Find<QCheckBox>("cbxBlocks");
    QTest::mouseClick(&blocks, Qt::LeftButton, {}, QPoint(8, blocks.height() / 2));
    ASSERT_FALSE(blocks.isChecked());
    DoubleClickNow(IndexOf(u"Pomiary"));
    // The first value shows while the rest are still being read, and the status bar counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogHas(QStringLiteral("SIG\t")); }, 5000));
    EXPECT_FALSE(Value(u"SIG").isEmpty());
    EXPECT_TRUE(StatusText().contains(QStringLiteral("/ 5"))) << StatusText().toStdString();
    QTest::keyClick(&Tree(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(LogHas(QStringLiteral("Status\t"))) << "the walk ended early";
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("Odczyt przerwany"))) << StatusText().toStdString();
    EXPECT_FALSE(form->WinState().GroupRead);

    // The tree answers again at once.
    DoubleClick(IndexOf(u"Numer seryjny"));
    EXPECT_EQ(Value(u"Numer seryjny"), "KV10-00042");
}

TEST_F(SlowLineTest, RecordingTicksAndAResetKeepTheWindowResponsiveAndMissedTicksAreNotMadeUp) {
    Click(IndexOf(u"SIG"));
    TimerGapWatch watch;
    RowMenu(IndexOf(u"SIG"), &Find<QAction>("mnRejestracja"));
    ASSERT_TRUE(form->WinState().Recording);
    const int before = LogLines().size();
    QTest::qWait(2400);
    const int values = LogLines().size() - before;
    // Every 200 ms asked, one read per 800 ms answered: no read overlaps another, none piles up.
    EXPECT_GE(values, 1);
    EXPECT_LE(values, 4) << LogLines().join('\n').toStdString();
    ClickButton(&Find<QPushButton>("btReset"));
    EXPECT_FALSE(form->WinState().Recording) << "Reset stops the recording";
    EXPECT_LE(watch.LongestGapMs(), kLongestGapMs);
    EXPECT_EQ(LogLines().last(), "") << "the recording's closing line follows its last value";
    EXPECT_NE(StatusText(), "Nic nie wysłano") << "the reset went out";
}

TEST_F(SlowLineTest, AConnectToAHostThatNeverAnswersKeepsTheWindowResponsive) {
    LoopbackListener listener(0);
    FullAcceptQueue full(listener.Port());
    TimerGapWatch watch;
    QElapsedTimer took;
    took.start();
    QLineEdit* port = Find<QComboBox>("ComCBox").lineEdit();
    TypeInto(port, QStringLiteral("tcp://127.0.0.1:%1").arg(listener.Port()));
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_LT(took.elapsed(), 500) << "the connect is not waited for in the window";
    Settle();
    EXPECT_LE(watch.LongestGapMs(), kLongestGapMs);
    EXPECT_NE(Indicator(), kGreen);
    EXPECT_FALSE(form->Connected());
}

TEST_F(SlowLineTest, ClosingDuringAGroupReadEndsSoonAndWritesTheLog) {
    DoubleClickNow(IndexOf(u"Pomiary"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogHas(QStringLiteral("SIG\t")); }, 5000));
    QElapsedTimer took;
    took.start();
    CloseWindow();
    EXPECT_LT(took.elapsed(), 1000);
    std::ifstream log(dir / "kvb10cfg.log", std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Pomiary:"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("SIG\t"), std::string::npos) << text.str();
}

// The connect to a host that never answers would take 3 s; a close cuts it short.
TEST_F(SlowLineTest, ClosingDuringAHangingConnectEndsWithinASecond) {
    LoopbackListener listener(0);
    FullAcceptQueue full(listener.Port());
    QLineEdit* port = Find<QComboBox>("ComCBox").lineEdit();
    TypeInto(port, QStringLiteral("tcp://127.0.0.1:%1").arg(listener.Port()));
    QTest::keyClick(port, Qt::Key_Return);
    ASSERT_TRUE(form->Busy());
    QElapsedTimer took;
    took.start();
    CloseWindow();
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_TRUE(std::filesystem::exists(dir / "kvb10cfg.INI")) << "the settings are written";
}

}  // namespace
}  // namespace kvb::test
