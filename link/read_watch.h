#pragma once
// What a read waits for: told of every arrival, it says whether the reply is whole, so the read
// can end at once, or whether the bytes so far were the adapter's echo of the request, so the
// reply's time-outs start afresh. It also names the reply's length, which the read's total
// time-out makes room for on the line.
#include <cstddef>
#include <cstdint>

namespace kvb {

class ReadWatch {
public:
    enum class Step { More, Whole, EchoEnded };

    // Bytes of the reply expected (0: none expected).
    virtual std::size_t ExpectedLength() const = 0;
    // Everything received so far; must not allocate.
    virtual Step Look(const std::uint8_t* bytes, std::size_t count) = 0;

protected:
    ~ReadWatch() = default;
};

}  // namespace kvb
