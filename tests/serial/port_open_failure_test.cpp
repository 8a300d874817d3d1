// Why a port did not open, as the serial layer tells it: the command-line tool prints it and the
// window's red indicator shows it as its tooltip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "serial/serial_link.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMode = "19200,e,8,1";

class PortOpenFailure : public ::testing::Test {
protected:
    // Open's verdict on `path`: its reason, or "" when it opened.
    static std::string ReasonFor(const std::string& path, const char* mode = kMode) {
        SerialLink link;
        const bool opened = link.Open(path, mode);
        const std::string reason = link.OpenError();
        EXPECT_EQ(opened, reason.empty()) << path;
        return reason;
    }

    test::PtyPair pair_;
    test::TempDir dir_;
};

TEST_F(PortOpenFailure, EachFailureSaysWhy) {
    dir_.WriteFile("file", "keep");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/ptmx", dir_ / "ptmx-link");
    const std::string noSuchPort = "nie ma takiego portu (No such file or directory)";
    const std::string notATerminal = "to nie jest port szeregowy";
    const std::string multiplexer = "to multiplekser pseudoterminali, nie port";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/dev/kvb-no-such-port", noSuchPort},
        {"", noSuchPort},
        {pair_.SlavePath() + std::string(1, '\0') + "x", noSuchPort},
        {(dir_ / "file").string(), notATerminal},
        {dir_.Path().string(), notATerminal},
        {(dir_ / "fifo").string(), notATerminal},
        {"/dev/null", notATerminal},
        // Opening the multiplexer makes a new pseudo-terminal pair, which was taken for a port.
        {"/dev/ptmx", multiplexer},
        {(dir_ / "ptmx-link").string(), multiplexer},
        {pair_.SlavePath(), ""},
    };
    for (const auto& [path, reason] : cases) EXPECT_EQ(ReasonFor(path), reason) << path;
}

TEST_F(PortOpenFailure, ABusyPortAndARefusedModeSayWhy) {
    const int holder = open(pair_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(ReasonFor(pair_.SlavePath()), "port zajęty przez inny program (Device or resource busy)");
    close(holder);

    EXPECT_EQ(ReasonFor(pair_.SlavePath(), "fast,e,8,1"), "nieprawidłowe ustawienia linii \"fast,e,8,1\"");
    EXPECT_EQ(ReasonFor(pair_.SlavePath()), "") << "a success clears the last reason";
}

// Root may open anything, so the user nobody tries, in a child that sends back the reason.
TEST_F(PortOpenFailure, PermissionDeniedNamesTheGroupToJoin) {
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
        const std::string& reason = link.OpenError();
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
    EXPECT_EQ(reason,
              "brak uprawnień do portu (Permission denied); dodaj użytkownika do grupy dialout "
              "(sudo usermod -aG dialout $USER) i zaloguj się ponownie");
}

}  // namespace
}  // namespace kvb
