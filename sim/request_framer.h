#pragma once
// Cuts Modbus RTU requests out of the byte stream from the master. The length of a request
// follows from its function code (3, 6 and 8: 8 bytes; 16: 9 + byte count); the CRC decides
// whether the bytes really are one. Anything else is dropped, so the framer finds the next
// request after garbage, a cut frame or a function it does not know.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvb::sim {

class RequestFramer {
public:
    void Append(const std::uint8_t* bytes, std::size_t count);

    // The next request whose CRC passes, CRC included; none while more bytes are needed.
    std::optional<std::vector<std::uint8_t>> NextRequest();

    // Bytes are waiting for the rest of a request.
    bool HasPartial() const { return !pending_.empty(); }
    // The line fell silent: nothing more will complete the waiting bytes, so NextRequest looks
    // for whole requests among them alone and drops the rest.
    void LineFellSilent() { silent_ = true; }

private:
    std::vector<std::uint8_t> pending_;
    bool silent_ = false;
};

}  // namespace kvb::sim
