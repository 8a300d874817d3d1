// A connect whose name the name server never answers: closing the window ends within a second,
// and the lookup's thread, left waiting in the system resolver, ends by itself soon after the
// connect's time-out instead of at the resolver's own (30 s here).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "net/host_lookup.h"
#include "tests/support/silent_name_server.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

// Threads of this process now waiting on a name lookup.
int LookupThreads() {
    int found = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        found += name == kLookupThreadName ? 1 : 0;
    }
    return found;
}

class NameLookupTest : public WindowTest {};

// Making the namespace and listening on port 53 take rights a test may lack: skipped then.
TEST_F(NameLookupTest, ClosingDuringANameLookupEndsWithinASecondAndTheLookupEndsSoonAfter) {
    SilentNameServer server;
    if (!server.Listening()) GTEST_SKIP() << "cannot listen on port 53";
    server.WriteResolvConf(dir / "resolv.conf");
    // Before the window: its line worker, and the lookups it starts, resolve through the silent server.
    if (!ResolveThrough(dir / "resolv.conf")) GTEST_SKIP() << "no mount namespace";
    OpenWindow();
    auto& port = Find<QComboBox>("ComCBox");
    TypeInto(port.lineEdit(), QStringLiteral("tcp://plc.example:502"));
    QElapsedTimer started;
    started.start();
    QTest::keyClick(port.lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return LookupThreads() == 1; }, 1000));
    QTest::qWait(300);
    ASSERT_TRUE(form->Busy()) << "the name is still being looked up";

    QElapsedTimer closing;
    closing.start();
    CloseWindow();
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_TRUE(std::filesystem::exists(dir / "kvb10cfg.INI")) << "the settings are written";

    // The resolver asks once and waits the 3 s time-out rounded up, and a second.
    EXPECT_TRUE(QTest::qWaitFor([] { return LookupThreads() == 0; }, 8000));
    EXPECT_LT(started.elapsed(), 6500);
}

}  // namespace
}  // namespace kvb::test
