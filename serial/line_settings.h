#pragma once
// Line settings parsed from a mode text such as "19200,e,8,1" or "baud=19200 parity=e data=8 stop=1".
#include <cstdint>
#include <optional>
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

}  // namespace kvb
