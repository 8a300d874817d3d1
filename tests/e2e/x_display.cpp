/*
 * Starts an Xvfb server on whatever display number it picks, points DISPLAY at it and starts
 * openbox there, giving a test its own screen. The constructor passes Xvfb the write end of a
 * pipe, reads the chosen number back from the read end, and only then sets DISPLAY so that openbox
 * and the xprop checks started afterwards reach the new server. The destructor undoes this in
 * reverse order.
 */
#include "tests/e2e/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kvb::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

// Xvfb -displayfd writes the number it found free, then a newline.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watch{fd, POLLIN, 0};
        // Polling in 100 ms slices keeps the deadline checked even when nothing arrives; a silent
        // server yields an empty result after 20 seconds.
        if (poll(&watch, 1, 100) <= 0) continue;
        char c = 0;
        // End of file or the newline ends the number; the digits gathered so far are returned, and
        // an empty string means failure to the caller.
        if (read(fd, &c, 1) <= 0 || c == '\n') return number;
        number += c;
    }
    return {};
}

// A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
bool WaitForWindowManager(const std::filesystem::path& scratchDir) {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const CommandResult check =
            RunCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, scratchDir / "xprop.out");
        // A zero exit alone is not enough; the property must actually name a window.
        if (check.status == 0 && check.output.find("window id") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

XDisplay::XDisplay(const std::filesystem::path& scratchDir) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp"},
        scratchDir / "xvfb.out", pipeFds[1]);
    // The parent drops its copy of the write end so that a dying Xvfb gives end of file instead of
    // a wait until the deadline.
    close(pipeFds[1]);
    const std::string number = ReadDisplayNumber(pipeFds[0]);
    close(pipeFds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not report a display (see xvfb.out)");
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    windowManager_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"}, scratchDir / "openbox.out");
    if (!WaitForWindowManager(scratchDir)) throw std::runtime_error("openbox did not start (see openbox.out)");
}

XDisplay::~XDisplay() {
    // The window manager is released before the server it runs on.
    windowManager_.reset();
    server_.reset();
    unsetenv("DISPLAY");
}

}  // namespace kvb::test
