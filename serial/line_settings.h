#pragma once
// Line settings parsed from a mode text such as "19200,e,8,1" or "baud=19200 parity=e data=8 stop=1".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvb {

enum class Parity : std::uint8_t { None, Even, Odd, Mark, Space };
enum class StopBits : std::uint8_t { One, OneAndHalf, Two };

struct LineSettings {
    std::uint32_t baud = 0;
    Parity parity = Parity::None;
    std::uint8_t dataBits = 8;
    StopBits stopBits = StopBits::One;

    bool operator==(const LineSettings&) const = default;
};

// Nothing when the text is not a mode text.
std::optional<LineSettings> ParseModeText(std::string_view mode);

// The parity list of the connection panel, in its order.
enum class ParityEntry : int { None = 0, Even = 1, Odd = 2 };

// The mode text the connection panel composes: the baud text followed by ",e,8,1" (even),
// ",o,8,1" (odd) or ",n,8,2" (none, or any other entry).
std::string ComposeModeText(std::string_view baudText, int parityEntry);

}  // namespace kvb
