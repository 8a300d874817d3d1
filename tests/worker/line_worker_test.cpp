// The line worker against the simulator over Modbus TCP: a connect and a group read run on the
// worker while the caller's thread goes on; the reports come back in order, on the caller's
// thread; a stop ends the walk before its next request; the end of the worker cuts a wait short.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <memory>

#include "regmap/map_file.h"
#include "regmap/node_path.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/sim_process.h"
#include "ui/line_worker.h"
#include "ui/recording_tick_action.h"

namespace kvb::test {
namespace {

// Each test gets a fresh map, worker, and lists of log lines and progress reports; the signals are
// wired in the constructor, before any test starts work, so no report is missed.
class LineWorkerTest : public ::testing::Test {
protected:
    LineWorkerTest() {
        OpenedMapFile file(SampleMapPath("demo").string());
        ReadOpenedMap(map, file);
        // This check runs on every log line: a line made on the worker's thread must arrive here
        // on the application's main thread, the one the test runs on.
        QObject::connect(&worker, &LineWorker::logLine, [this](const QString& line) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            lines << line;
        });
        QObject::connect(&worker, &LineWorker::readStarting, [this](const ReadProgress& p) { progress.push_back(p); });
        // The worker gets a copy, not `map` itself, so the fixture's map stays free for
        // FindNodeByName and PathOf while the worker reads.
        auto copy = std::make_unique<RegisterMap>();
        CopyRegisterMap(map, *copy);
        worker.ReplaceMap(std::move(copy), 1);
    }

    void ConnectTo(const std::string& address) {
        // The outcome is only stored; a later event-loop wait must run before `connected` can
        // change.
        worker.Connect({"tcp://" + address, "", std::nullopt}, [this](bool ok, const LinkError&) { connected = ok; });
    }

    // Starts the read and turns the event loop with QTest::qWaitFor until the worker is idle, for
    // up to 20 s; the result is empty if the end never came. The name must exist, as
    // FindNodeByName's result is used unchecked.
    std::optional<ActionResult> ReadGroup(const std::u16string& name) {
        std::optional<ActionResult> ended;
        ExchangeOptions options;
        options.blockReads = false;  // a request per register: a stop has a next request to come before
        worker.Run(ReadAction(PathOf(*FindNodeByName(map, name))), options, {},
                   [&](const ActionResult& r) { ended = r; });
        // Busy right after Run shows that Run returned while the read was still going on the
        // worker.
        EXPECT_TRUE(worker.Busy());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !worker.Busy(); }, 20000));
        return ended;
    }

    RegisterMap map;
    LineWorker worker;
    QStringList lines;
    std::vector<ReadProgress> progress;
    bool connected = false;
};

TEST_F(LineWorkerTest, AGroupReadRunsOnTheWorkerAndReportsInOrder) {
    const std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    SimProcess sim(SampleMapPath("demo"), {"--no-publish", "--turnaround", "50", "--tcp", address});
    ConnectTo(address);
    const auto ended = ReadGroup(u"Pomiary");
    EXPECT_TRUE(connected);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->outcome, ExchangeOutcome::Ok);
    EXPECT_FALSE(ended->stopped);
    // Seven lines: the heading "Pomiary:", lines from SIG on for the five reads counted in
    // progress, and an empty closing line.
    ASSERT_EQ(lines.size(), 7) << lines.join('|').toStdString();
    EXPECT_EQ(lines.front(), "Pomiary:");
    EXPECT_TRUE(lines[1].startsWith("SIG\t"));
    EXPECT_EQ(lines.back(), "");
    // One readStarting report per request, as blockReads is off; the last is position 5 of 5
    // within a walk.
    ASSERT_EQ(progress.size(), 5U);
    EXPECT_EQ(progress[4].position, 5);
    EXPECT_EQ(progress[4].count, 5);
    EXPECT_TRUE(progress[4].walk);
}

// A recording's tick of a group: read on the worker, its report handed to the caller's thread
// with the action's end, a reading per register.
TEST_F(LineWorkerTest, ARecordingTickHandsItsReadingsBackWithItsEnd) {
    const std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    SimProcess sim(SampleMapPath("demo"), {"--no-publish", "--tcp", address});
    ConnectTo(address);
    std::vector<NodePath> registers;
    for (const RegisterNode* node : RecordedRegisters(map, *FindNodeByName(map, u"Pomiary")))
        registers.push_back(PathOf(*node));
    // Shared with the action, so the test can read the row the worker filled once the end has
    // arrived.
    auto report = std::make_shared<TickReport>();
    std::optional<ActionResult> ended;
    worker.Run(RecordingTickAction(registers, RecordingClock(), report), {}, {},
               [&](const ActionResult& r) { ended = r; });
    // Waits for the end itself, as the report is handed back with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 20000));
    EXPECT_EQ(ended->outcome, ExchangeOutcome::Ok);
    ASSERT_TRUE(report->row.has_value());
    ASSERT_EQ(report->row->size(), 5U);
    EXPECT_EQ(report->row->at(3), Reading(1523.0));
    EXPECT_GE(report->time.seconds, 0.0);
    ASSERT_EQ(lines.size(), 1) << "one line for the tick";
    EXPECT_TRUE(lines.front().endsWith("\t12,57\t231\t1523\t$00")) << lines.front().toStdString();
}

TEST_F(LineWorkerTest, AStopEndsTheWalkBeforeItsNextRequest) {
    const std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    // A longer --turnaround than in the first test keeps the walk going long enough for the stop
    // to land between requests.
    SimProcess sim(SampleMapPath("demo"), {"--no-publish", "--turnaround", "300", "--tcp", address});
    ConnectTo(address);
    // Connected after the fixture's slot, so Qt calls it second and progress already holds
    // position 2 when StopWalk is called.
    QObject::connect(&worker, &LineWorker::readStarting, [this](const ReadProgress& p) {
        if (p.position == 2) worker.StopWalk();
    });
    const auto ended = ReadGroup(u"Pomiary");
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->stopped);
    // Position 2 plus at most the one request already sent gives three reports; five would mean
    // the stop went unheeded.
    EXPECT_LE(progress.size(), 3U) << "at most the request already on its way follows the stop";
}

TEST_F(LineWorkerTest, TheEndOfTheWorkerCutsAHangingConnectShort) {
    LoopbackListener listener(0);
    // With the accept queue full, the connect below is left hanging instead of being answered.
    FullAcceptQueue full(listener.Port());
    QElapsedTimer took;
    {
        LineWorker hanging;
        hanging.Connect({"tcp://127.0.0.1:" + std::to_string(listener.Port()), "", std::nullopt}, [](bool, const LinkError&) {});
        // Lets the connect get under way on the worker before the worker is destroyed.
        QTest::qWait(100);
        // Started last, so only the destructor at the closing brace is timed.
        took.start();
    }
    EXPECT_LT(took.elapsed(), 500) << "the connect would hold it 3 s";
}

}  // namespace
}  // namespace kvb::test
