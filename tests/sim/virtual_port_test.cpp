// The simulator's port: published as a virtual port while it runs, withdrawn when it is stopped,
// and open to any number of connections one after another.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "serial/port_names.h"
#include "serial/serial_link.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sim_process.h"

namespace kvb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A request and the exact reply the simulator sends for it with the fixture's map, each closed by
// the checksum WithCrc appends; tests compare replies byte for byte.
const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x05, 0x00, 0x01});
const Bytes kReadReply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});

// Each test gets its own temporary directory and a one-register map written into it, which every
// simulator the test starts reads.
class VirtualPort : public ::testing::Test {
protected:
    TempDir dir;
    // The register reads below expect 42 from address 5, the values given in this single row.
    const fs::path map = WriteMap(dir, {{u"A", u"5", u"WORD", u"1", u"RW", u"42"}});

    // Where a published port named `name` is expected to appear as a symbolic link.
    static fs::path LinkOf(const std::string& name) { return fs::path(VirtualPortDirectory()) / name; }

    // Polls up to 500 times, 10 ms apart (about 5 s), because the link goes only once the
    // signalled simulator has handled the signal; returns false if it is still there then.
    static bool EventuallyGone(const fs::path& link) {
        for (int i = 0; i < 500; ++i) {
            if (!fs::is_symlink(link)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// A simulator started without a name publishes as sim0, a link to its /dev/pts device, and the
// port is then found and opened by name through the tool's own lookup.
TEST_F(VirtualPort, PublishedWhereTheToolLooks) {
    SimProcess sim(map);
    ASSERT_EQ(sim.PortName(), "sim0");
    EXPECT_TRUE(sim.DevicePath().starts_with("/dev/pts/"));
    const fs::path link = LinkOf("sim0");
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), sim.DevicePath());
    // Both the ports directory and its parent must grant exactly read, write and search to the
    // owner and nothing to group or others.
    for (const fs::path& d : {link.parent_path(), link.parent_path().parent_path()})
        EXPECT_EQ(fs::status(d).permissions() & fs::perms::all, fs::perms::owner_all) << d;

    EXPECT_EQ(PortPathForName("sim0"), link.string());
    const auto names = ListPortNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "sim0"), names.end());
    // Opening by name reaches the same device, which answers the request.
    EXPECT_EQ(RawLine(PortPathForName("sim0")).Exchange(kRead), kReadReply);
}

// Each of the three stop signals is tried on a fresh simulator, which must remove its link and
// still exit with code 0.
TEST_F(VirtualPort, StopSignalsWithdrawThePort) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        SimProcess sim(map, {"--name", "stopping"});
        ASSERT_TRUE(fs::is_symlink(LinkOf("stopping")));
        // The signal is sent directly rather than through Stop, so the link's removal is watched
        // while the process handles it on its own.
        kill(sim.Pid(), signal);
        EXPECT_TRUE(EventuallyGone(LinkOf("stopping")));
        EXPECT_EQ(sim.Stop(), 0);
    }
}

// With a 60 s reply delay a request is left waiting; stopping must still end the process cleanly
// within 5 s and remove its link.
TEST_F(VirtualPort, StopWhileWaitingToAnswerLateStillWithdraws) {
    SimProcess sim(map, {"--delay", "60000"});
    RawLine line(sim.DevicePath());
    line.Send(kRead);
    // Gives the simulator time to take the request, so the stop arrives while a reply is pending.
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(fs::is_symlink(LinkOf(sim.PortName())));
}

// Forty connections through the modbus client and forty raw ones opened by name, each opened and
// closed in turn, must all be answered.
TEST_F(VirtualPort, ReconnectsAnyNumberOfTimes) {
    SimProcess sim(map);
    for (int i = 0; i < 40; ++i) {
        RtuClient client(sim.DevicePath());
        std::uint16_t value = 0;
        // modbus_read_registers returns the number of registers read, so 1 means the read
        // succeeded.
        ASSERT_EQ(modbus_read_registers(client.Context(), 5, 1, &value), 1) << "connection " << i;
        EXPECT_EQ(value, 42);
    }
    for (int i = 0; i < 40; ++i) {
        RawLine line(PortPathForName(sim.PortName()));
        ASSERT_EQ(line.Exchange(kRead), kReadReply) << "connection " << i;
    }
}

// The tool's own serial layer marks the port exclusive, which keeps out every other user but
// root: reconnecting as an ordinary user shows that nothing of one connection blocks the next.
TEST_F(VirtualPort, ToolReconnectsAsAnOrdinaryUser) {
    // The child switches to the nobody user, so the device is first made readable and writable by
    // all.
    SimProcess sim(map);
    ASSERT_EQ(chmod(sim.DevicePath().c_str(), 0666), 0);
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Forking lets only the child drop its privileges; the test process keeps its own user.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Gtest assertions cannot report from the child, so its exit code tells where it failed:
        // 100 for the user switch, 1+i for a failed open on try i, 50+i for a wrong reply.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(100);
        SerialLink link;
        for (int i = 0; i < 25; ++i) {
            if (!link.Open(sim.DevicePath(), "19200,n,8,2")) _exit(1 + i);
            link.SetTimeouts({30, 0, 1000, 0, 500});
            link.Write(kRead.data(), static_cast<std::uint16_t>(kRead.size()));
            link.Read();
            // Both the bytes at the buffer's start and the count read are checked, so a reply that
            // is too long or too short also fails.
            if (!std::equal(kReadReply.begin(), kReadReply.end(), link.ReplyBuffer().begin()) || link.Com().BytesRead != kReadReply.size())
                _exit(50 + i);
            // Each pass closes before the next opens, so every Open meets a port freed by a close.
            link.Close();
        }
        _exit(0);
    }
    int status = 0;
    // Waits for the child and requires a normal exit; a child ended by a signal fails the test.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1-25: open failed on that try, 50-74: wrong reply, 100: setuid";
}

// A second simulator asking for a name held by a running one fails to start and leaves the first
// one's link and device as they were; once the first stops, the name can be taken.
TEST_F(VirtualPort, LiveNameIsNotTakenOver) {
    SimProcess first(map, {"--name", "bus"});
    EXPECT_THROW(SimProcess(map, {"--name", "bus"}), std::runtime_error);
    EXPECT_EQ(fs::read_symlink(LinkOf("bus")), first.DevicePath());
    EXPECT_EQ(RawLine(first.DevicePath()).Exchange(kRead), kReadReply);
    // Once the first one has ended, the name is free again.
    first.Stop();
    SimProcess second(map, {"--name", "bus"});
    EXPECT_EQ(fs::read_symlink(LinkOf("bus")), second.DevicePath());
}

// The ports directory must be empty once one simulator has come and gone, so neither a link nor a
// lock file stays behind.
TEST_F(VirtualPort, StoppedSimulatorLeavesOnlyWhatItFound) {
    { SimProcess sim(map, {"--name", "tidy"}); }
    EXPECT_TRUE(fs::is_empty(fs::path(VirtualPortDirectory())));
}

// A link left behind after SIGKILL is replaced by the next simulator that asks for its name, as
// are links to a missing terminal or to a device that is not a simulator's.
TEST_F(VirtualPort, LinkLeftByAKilledSimulatorIsTakenOver) {
    {
        SimProcess killed(map, {"--name", "bus"});
        kill(killed.Pid(), SIGKILL);
        // SIGKILL gives the simulator no chance to withdraw, so its link is still there after the
        // process is collected.
        killed.Stop();
    }
    ASSERT_TRUE(fs::is_symlink(LinkOf("bus")));
    SimProcess next(map, {"--name", "bus"});
    EXPECT_EQ(fs::read_symlink(LinkOf("bus")), next.DevicePath());

    // Left-over links lead nowhere, or to a device that has since been given to someone else.
    for (const char* target : {"/dev/pts/no-such-terminal", "/dev/null"}) {
        SCOPED_TRACE(target);
        // Plants a stale link by hand under a name that no simulator holds.
        fs::create_symlink(target, LinkOf("old"));
        SimProcess another(map, {"--name", "old"});
        EXPECT_EQ(fs::read_symlink(LinkOf("old")), another.DevicePath());
    }
}

// Once killed, a simulator's port is gone for the tool, even though its link is still there and
// its device number has gone to another program meanwhile (a pseudo-terminal of the test here).
TEST_F(VirtualPort, KilledSimulatorsPortIsNeitherListedNorOpened) {
    // Runs twice, once listing names before opening and once opening by name straight away, so
    // each path must detect the dead link on its own.
    for (const bool listFirst : {true, false}) {
        SCOPED_TRACE(listFirst ? "listed" : "opened by name");
        {
            SimProcess killed(map, {"--name", "killed"});
            kill(killed.Pid(), SIGKILL);
            killed.Stop();
        }
        // The test's own pseudo-terminal becomes the stale link's target, so the link points at a
        // live device that no simulator serves.
        PtyPair stranger;
        fs::remove(LinkOf("killed"));
        fs::create_symlink(stranger.SlavePath(), LinkOf("killed"));

        if (listFirst) {
            const auto names = ListPortNames();
            EXPECT_EQ(std::find(names.begin(), names.end(), "killed"), names.end());
        }
        // Once the name has been listed or looked up, the stale link and its lock file are gone,
        // and the name maps to the plain path /dev/killed.
        EXPECT_EQ(PortPathForName("killed"), "/dev/killed");
        EXPECT_FALSE(fs::is_symlink(LinkOf("killed")));
        EXPECT_FALSE(fs::exists(LinkOf(".killed.lock")));
        EXPECT_FALSE(SerialLink().Open(PortPathForName("killed"), "19200,e,8,1"));
        // The failed open sent nothing to the device the stale link pointed at.
        EXPECT_EQ(stranger.Read(1, std::chrono::milliseconds(50)), Bytes{});
    }
}

// With --no-publish the simulator has an empty port name and no link, yet its device still
// answers.
TEST_F(VirtualPort, NoPublishLeavesNoLink) {
    SimProcess sim(map, {"--no-publish"});
    EXPECT_EQ(sim.PortName(), "");
    EXPECT_FALSE(fs::exists(LinkOf("sim0")));
    EXPECT_EQ(RawLine(sim.DevicePath()).Exchange(kRead), kReadReply);
}

// Names that are empty, contain a slash or start with a dot are each refused, and none of them
// creates anything beside the ports directory.
TEST_F(VirtualPort, RefusesNamesThatAreNoPlainFileName) {
    for (const char* name : {"", "../escape", "a/b", ".hidden", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(SimProcess(map, {"--name", name}), std::runtime_error);
    }
    EXPECT_FALSE(fs::exists(fs::path(VirtualPortDirectory()).parent_path() / "escape"));
}

// Publishing fails when the ports directory is writable by group or others; the permissions are
// restored at the end so later tests can publish.
TEST_F(VirtualPort, RefusesADirectoryOthersMayWriteIn) {
    EnsurePrivateRuntimeDir();
    const fs::path ports = VirtualPortDirectory();
    fs::create_directories(ports);
    fs::permissions(ports, fs::perms::owner_all | fs::perms::group_write | fs::perms::others_write);
    EXPECT_THROW(SimProcess(map, {"--name", "unsafe"}), std::runtime_error);
    EXPECT_FALSE(fs::is_symlink(ports / "unsafe"));
    fs::permissions(ports, fs::perms::owner_all);
}

TEST_F(VirtualPort, WithoutRuntimeDirectoryPublishesUnderTmp) {
    EnsurePrivateRuntimeDir();
    // Building the string assumes the variable is set at this point.
    const std::string saved = getenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    const std::string name = "test-" + std::to_string(getpid());
    // Without XDG_RUNTIME_DIR the link is expected under /tmp/kvb10cfg-<uid>/ports, and the pid in
    // the name keeps parallel runs apart.
    const fs::path link = fs::path("/tmp/kvb10cfg-" + std::to_string(getuid())) / "ports" / name;
    {
        SimProcess sim(map, {"--name", name});
        EXPECT_EQ(fs::read_symlink(link), sim.DevicePath());
    }
    EXPECT_FALSE(fs::is_symlink(link));
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

// A map file that is missing or cannot be parsed makes the simulator exit with code 1 before it
// publishes anything, and SimProcess reports that code in its exception text.
TEST_F(VirtualPort, MapThatCannotBeReadEndsTheSimulator) {
    dir.WriteFile("broken.dat", "not a map at all");
    for (const fs::path& bad : {dir / "missing.dat", dir / "broken.dat"}) {
        SCOPED_TRACE(bad);
        try {
            SimProcess sim(bad);
            // Reached only if the simulator started anyway.
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("exit code 1"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(LinkOf("sim0")));
    }
}

}  // namespace
}  // namespace kvb::test
