#pragma once
// A pseudo-terminal pair standing in for a serial line. The program under test opens SlavePath()
// like any port; the test plays the device on the master side, from one thread at a time.
// Both ends are raw. The pair keeps its own slave descriptor open, so the line stays up while
// the program closes and reopens the port.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kvb::test {

using Bytes = std::vector<std::uint8_t>;

class PtyPair {
public:
    PtyPair();  // throws std::runtime_error when no pair can be made
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // What the program sent: returns once `count` bytes are in or `timeout` has passed, with
    // what came by then.
    Bytes Read(std::size_t count, std::chrono::milliseconds timeout);

    // Bytes for the program to read.
    void Write(const Bytes& bytes);
    // The pieces in order, with a pause of `gap` before each piece after the first.
    void WritePieces(const std::vector<Bytes>& pieces, std::chrono::milliseconds gap);

    // Hangs up the line as a pulled adapter would: the program's reads and writes fail from now on.
    void CloseMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace kvb::test
