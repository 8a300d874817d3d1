#pragma once
// The simulator's end of the line: a pseudo-terminal whose slave device the tool opens as a port.
// The simulator keeps the slave open itself, so the tool may connect and disconnect any number
// of times without the master side seeing a hang-up.
#include <string>

namespace kvb::sim {

class PseudoTerminal {
public:
    // Throws std::system_error.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The slave device, such as /dev/pts/3.
    const std::string& DevicePath() const { return devicePath_; }
    // Non-blocking.
    int MasterDescriptor() const { return master_; }

private:
    int master_ = -1;
    int heldSlave_ = -1;
    std::string devicePath_;
};

}  // namespace kvb::sim
