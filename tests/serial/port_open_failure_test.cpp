// Why a port did not open, as the serial layer tells it: a kind, the path and the system's words,
// which the command-line tool and the window's red indicator put in their own words.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "serial/device_group.h"
#include "serial/serial_link.h"
#include "tests/support/link_error_print.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMode = "19200,e,8,1";

class PortOpenFailure : public ::testing::Test {
protected:
    // Open's verdict on `path`: its reason, or kind None when it opened.
    static LinkError ReasonFor(const std::string& path, const char* mode = kMode) {
        SerialLink link;
        const bool opened = link.Open(path, mode);
        const LinkError reason = link.Error();
        EXPECT_EQ(opened, reason.kind == LinkErrorKind::None) << path;
        return reason;
    }

    test::PtyPair pair_;
    test::TempDir dir_;
};

TEST_F(PortOpenFailure, EachFailureSaysWhy) {
    dir_.WriteFile("file", "keep");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/ptmx", dir_ / "ptmx-link");
    const std::string noSuchFile = "No such file or directory";
    const struct {
        std::string path;
        LinkErrorKind kind;
        std::string systemText;
    } cases[] = {
        {"/dev/kvb-no-such-port", LinkErrorKind::NoSuchPort, noSuchFile},
        {"", LinkErrorKind::NoSuchPort, noSuchFile},
        {pair_.SlavePath() + std::string(1, '\0') + "x", LinkErrorKind::NoSuchPort, noSuchFile},
        {(dir_ / "file").string(), LinkErrorKind::NotATerminal, ""},
        {dir_.Path().string(), LinkErrorKind::NotATerminal, ""},
        {(dir_ / "fifo").string(), LinkErrorKind::NotATerminal, ""},
        {"/dev/null", LinkErrorKind::NotATerminal, ""},
        // Opening the multiplexer makes a new pseudo-terminal pair, which was taken for a port.
        {"/dev/ptmx", LinkErrorKind::Multiplexer, ""},
        {(dir_ / "ptmx-link").string(), LinkErrorKind::Multiplexer, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReasonFor(c.path), (LinkError{c.kind, c.path, c.systemText})) << c.path;
    EXPECT_EQ(ReasonFor(pair_.SlavePath()), LinkError{});
}

TEST_F(PortOpenFailure, ABusyPortAndARefusedModeSayWhy) {
    const int holder = open(pair_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(ReasonFor(pair_.SlavePath()),
              (LinkError{LinkErrorKind::PortBusy, pair_.SlavePath(), "Device or resource busy"}));
    close(holder);

    EXPECT_EQ(ReasonFor(pair_.SlavePath(), "fast,e,8,1"), (LinkError{LinkErrorKind::BadLineSettings, "fast,e,8,1", {}}));
    EXPECT_EQ(ReasonFor(pair_.SlavePath()), LinkError{}) << "a success clears the last reason";
}

// Root may open anything, so the user nobody tries, in a child that sends back the reason.
TEST_F(PortOpenFailure, PermissionDeniedAndTheGroupToJoin) {
    ASSERT_EQ(chown(pair_.SlavePath().c_str(), 0, 20), 0);  // group dialout, as serial ports have
    ASSERT_EQ(chmod(pair_.SlavePath().c_str(), 0660), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        SerialLink link;
        const bool opened = link.Open(pair_.SlavePath(), kMode);
        const std::string reason = std::to_string(static_cast<int>(link.Error().kind)) + ' ' + link.Error().systemText;
        const bool sent = write(pipeEnds[1], reason.data(), reason.size()) == static_cast<ssize_t>(reason.size());
        _exit(!opened && sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string reason;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reason, std::to_string(static_cast<int>(LinkErrorKind::NoPermission)) + " Permission denied");
    EXPECT_EQ(DeviceGroup(pair_.SlavePath()), "dialout");
}

}  // namespace
}  // namespace kvb
