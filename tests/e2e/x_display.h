#pragma once
// A private X display for a test: an Xvfb server on a free display number with the openbox window
// manager on it. DISPLAY points at it while the object lives; both end with it.
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace kvb::test {

class XDisplay {
public:
    // Starts the server (1280x800, 24 bits) and the window manager and waits until the manager runs;
    // their output goes to files in `scratchDir`. Throws std::runtime_error when either fails.
    explicit XDisplay(const std::filesystem::path& scratchDir);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
};

}  // namespace kvb::test
