// Opening and closing the port: state, exclusivity, line settings, time-outs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "serial/serial_link.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

namespace fs = std::filesystem;

// Rate, parity letter, data bits, stop bits; Open turns this into the LineSettings that Line()
// reports.
constexpr const char* kMode = "19200,n,8,1";

// Whether `devicePath` can be taken by another open right now; gives the handle back at once.
bool CanOpenAgain(const std::string& devicePath) {
    const int fd = ComCreate(devicePath);
    if (fd < 0) return false;
    ioctl(fd, TIOCNXCL);  // as SerialLink::Close does, or the device would stay marked exclusive
    close(fd);
    return true;
}

// Runs `step` in a forked child, optionally as the user "nobody"; its result is the exit status.
bool InChild(const std::function<bool()>& step, bool asNobody) {
    // Looked up before the fork, so a missing user throws in the parent and not in the child.
    const passwd* nobody = getpwnam("nobody");
    if (asNobody && nobody == nullptr) throw std::runtime_error("no user nobody");
    const pid_t child = fork();
    if (child == 0) {
        // setgid comes first because, once the uid is nobody, changing the group is no longer
        // allowed. A failure to drop identity exits with 2, which the parent treats as false, the
        // same as a failed step.
        if (asNobody && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(2);
        _exit(step() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal, or one that exits with a non-zero status, counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

termios AttributesOf(int fd) {
    termios attributes{};
    // On failure this still returns zeroed attributes, so the checks that follow fail loudly
    // instead of reading garbage.
    EXPECT_EQ(tcgetattr(fd, &attributes), 0);
    return attributes;
}

class LinkOnPty : public ::testing::Test {
protected:
    // Close on a link that is already closed does nothing, so tests may close it themselves first.
    void TearDown() override { link_.Close(); }

    SerialLink link_;
    test::PtyPair pair_;
};

TEST_F(LinkOnPty, OpenTakesThePortRawAtTheRate) {
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), "9600,n,8,1"));
    EXPECT_TRUE(link_.Com().Opened);
    EXPECT_FALSE(link_.Com().Lost);
    ASSERT_GE(link_.Handle(), 0);
    EXPECT_EQ(link_.Line(), (LineSettings{9600, Parity::None, 8, StopBits::One}));

    const termios attributes = AttributesOf(link_.Handle());
    EXPECT_EQ(cfgetospeed(&attributes), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&attributes), static_cast<speed_t>(B9600));
    // Raw mode: no line editing, echo or signal characters; no software flow control or CR
    // translation; no output processing; the receiver on and modem lines ignored; no hardware flow
    // control; a read returns after one byte.
    EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(attributes.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
    EXPECT_EQ(attributes.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(attributes.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(attributes.c_cc[VMIN], 1);
}

TEST_F(LinkOnPty, RefusedParityStillLeavesTheLineRaw) {
    // A cooked line (echo, line editing), as a pseudo-terminal starts; it refuses the parity.
    const int slave = open(pair_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios cooked = AttributesOf(slave);
    cooked.c_lflag |= ICANON | ECHO;
    cooked.c_oflag |= OPOST;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &cooked), 0);
    close(slave);

    // Open still succeeds and Line() reports what was asked, while the checks below show the raw
    // settings took effect despite the refused parity.
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), "19200,e,7,2"));
    EXPECT_TRUE(link_.Com().Opened);
    EXPECT_EQ(link_.Line(), (LineSettings{19200, Parity::Even, 7, StopBits::Two}));
    const termios attributes = AttributesOf(link_.Handle());
    EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
}

TEST_F(LinkOnPty, RefusedModeTextClosesTheHandle) {
    // 'x' is not a parity letter. Open fails, and CanOpenAgain shows the handle was released, not
    // held exclusive.
    EXPECT_FALSE(link_.Open(pair_.SlavePath(), "19200,x,8,1"));
    EXPECT_FALSE(link_.Com().Opened);
    EXPECT_EQ(link_.Handle(), -1);
    EXPECT_TRUE(CanOpenAgain(pair_.SlavePath()));
}

TEST_F(LinkOnPty, ReopenClosesTheOldPortFirst) {
    test::PtyPair other;
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    // The second Open frees the first port; the new one is held exclusive.
    ASSERT_TRUE(link_.Open(other.SlavePath(), kMode));
    EXPECT_TRUE(link_.Com().Opened);
    EXPECT_TRUE(CanOpenAgain(pair_.SlavePath()));
    EXPECT_FALSE(CanOpenAgain(other.SlavePath()));
}

TEST_F(LinkOnPty, FailedReopenEndsClosed) {
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    // A failed open does not keep the old port open; the link ends closed, with the old port free
    // again.
    EXPECT_FALSE(link_.Open("/dev/kvb-no-such-port", kMode));
    EXPECT_FALSE(link_.Com().Opened);
    EXPECT_EQ(link_.Handle(), -1);
    EXPECT_TRUE(CanOpenAgain(pair_.SlavePath()));
}

TEST_F(LinkOnPty, SecondCloseDoesNothing) {
    link_.Close();  // never opened
    EXPECT_FALSE(link_.Com().Opened);
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    link_.Close();
    link_.Close();
    EXPECT_FALSE(link_.Com().Opened);
    EXPECT_EQ(link_.Handle(), -1);
    EXPECT_TRUE(CanOpenAgain(pair_.SlavePath()));
}

TEST_F(LinkOnPty, OpenPortIsExclusiveWhateverPathLeadsToIt) {
    test::TempDir links;
    const fs::path link = links / "port";
    // The symlink leads to the same device, so both paths must be refused while either one is
    // open.
    fs::create_symlink(pair_.SlavePath(), link);

    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    EXPECT_FALSE(CanOpenAgain(pair_.SlavePath()));
    EXPECT_FALSE(CanOpenAgain(link.string()));

    ASSERT_TRUE(link_.Open(link.string(), kMode));
    EXPECT_FALSE(CanOpenAgain(pair_.SlavePath()));
    EXPECT_FALSE(CanOpenAgain(link.string()));
}

TEST_F(LinkOnPty, OpenPortIsRefusedToOtherProcesses) {
    // World-writable, so only the link's exclusive hold can turn nobody away, and root is refused
    // too.
    ASSERT_EQ(chmod(pair_.SlavePath().c_str(), 0666), 0);
    const std::string path = pair_.SlavePath();
    const auto openInChild = [&path] { return CanOpenAgain(path); };

    ASSERT_TRUE(link_.Open(path, kMode));
    EXPECT_FALSE(InChild(openInChild, false)) << "root";
    EXPECT_FALSE(InChild(openInChild, true)) << "nobody";

    // Closing gives the port back to everyone, though the device stays open elsewhere.
    link_.Close();
    EXPECT_TRUE(InChild(openInChild, false)) << "root after close";
    EXPECT_TRUE(InChild(openInChild, true)) << "nobody after close";
}

TEST_F(LinkOnPty, OnlyTerminalsOpen) {
    test::TempDir dir;
    dir.WriteFile("file", "keep");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    // Covers a regular file, a directory, a FIFO, a character device that is not a terminal, a
    // missing path, the empty path, "/dev/", and a path with an embedded NUL.
    const std::vector<std::string> refused{
        (dir / "file").string(), dir.Path().string(), (dir / "fifo").string(), "/dev/null", "/dev/kvb-no-such-port",
        "", "/dev/", pair_.SlavePath() + std::string(1, '\0') + "x"};
    for (const std::string& path : refused) {
        EXPECT_FALSE(link_.Open(path, kMode)) << path;
        EXPECT_FALSE(link_.Com().Opened) << path;
        EXPECT_EQ(link_.Handle(), -1) << path;
    }
    std::ifstream file(dir / "file");
    // The refused open left the file's contents untouched.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "keep");
}

TEST_F(LinkOnPty, TimeoutsAreKeptAsGiven) {
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    ASSERT_TRUE(link_.SetTimeouts({30, 0, 40, 0, 30}));
    EXPECT_EQ(link_.Timeouts().ReadIntervalTimeout, 30u);
    EXPECT_EQ(link_.Timeouts().ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(link_.Timeouts().ReadTotalTimeoutConstant, 40u);
    EXPECT_EQ(link_.Timeouts().WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(link_.Timeouts().WriteTotalTimeoutConstant, 30u);

    // Extreme values are kept exactly as given, with no clamping.
    ASSERT_TRUE(link_.SetTimeouts({65535, 1, 2, 3, 65535}));
    EXPECT_EQ(link_.Timeouts().ReadIntervalTimeout, 65535u);
    EXPECT_EQ(link_.Timeouts().WriteTotalTimeoutConstant, 65535u);
    EXPECT_TRUE(link_.Com().Opened);
}

TEST_F(LinkOnPty, TimeoutsFailWithoutAPortAndCloseAGoneOne) {
    EXPECT_FALSE(link_.SetTimeouts({30, 0, 40, 0, 30}));

    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    // Once the master is gone, applying time-outs fails and also closes the link.
    pair_.CloseMaster();
    EXPECT_FALSE(link_.SetTimeouts({30, 0, 40, 0, 30}));
    EXPECT_FALSE(link_.Com().Opened);
    EXPECT_EQ(link_.Handle(), -1);
}

TEST_F(LinkOnPty, AnIdleCheckSeesTheDeviceGoWithoutWaiting) {
    EXPECT_FALSE(link_.CheckLost()) << "no port: nothing lost";
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    // Bytes waiting unread must not be taken for a hang-up.
    pair_.Write({0x01, 0x03});  // waiting bytes are no loss
    EXPECT_FALSE(link_.CheckLost());
    EXPECT_FALSE(link_.Com().Lost);

    pair_.CloseMaster();
    const auto started = std::chrono::steady_clock::now();
    // Must answer without blocking: the check finishes under 100 ms.
    EXPECT_TRUE(link_.CheckLost());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    EXPECT_TRUE(link_.Com().Lost);
    EXPECT_TRUE(link_.Com().Opened) << "closing is the caller's decision";

    link_.Close();
    EXPECT_FALSE(link_.Com().Lost);
}

TEST_F(LinkOnPty, WriteWhileClosedSendsNothingAndKeepsTheReply) {
    // Unlike an open Write, which zeroes the reply buffer, a Write on a closed link must leave it
    // as it was.
    std::fill(link_.ReplyBuffer().begin(), link_.ReplyBuffer().end(), 0x5A);
    const std::uint8_t request[] = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};
    EXPECT_EQ(link_.Write(request, sizeof request), 0);
    EXPECT_TRUE(std::all_of(link_.ReplyBuffer().begin(), link_.ReplyBuffer().end(), [](std::uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(pair_.Read(1, std::chrono::milliseconds(50)).empty());
}

TEST_F(LinkOnPty, ReadWithoutAPortEndsAtOnce) {
    // A read that got something, so that the count has something to forget.
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), kMode));
    ASSERT_TRUE(link_.SetTimeouts({30, 0, 40, 0, 30}));
    pair_.Write({0x01, 0x03, 0x02});
    ASSERT_TRUE(link_.Read());
    ASSERT_EQ(link_.Com().BytesRead, 3u);
    // Close comes after a successful 3-byte read, so Read below must reset BytesRead to 0 as well
    // as fail.
    link_.Close();

    ASSERT_FALSE(link_.SetTimeouts({0, 0, 0, 0, 0}));  // no limit at all: only the missing port ends it
    EXPECT_FALSE(link_.Read());
    EXPECT_EQ(link_.Com().BytesRead, 0u);
}

}  // namespace
}  // namespace kvb
