#pragma once
// One line setting a bus scan tries: a rate and a parity, with 8 data bits and the stop bits the
// connection panel composes for that parity. A network link has no line: rate 0 stands for it.
#include <cstdint>
#include <string>
#include <string_view>

#include "serial/line_settings.h"

namespace kvb {

struct ScanSetting {
    std::uint32_t baud = 0;  // 0: the link as it is (a network link), only addresses are scanned
    Parity parity = Parity::Even;

    bool operator==(const ScanSetting&) const = default;
    bool OnLine() const { return baud != 0; }
};

// The character frame the link opens with at this setting: 8 data bits, one stop bit with a
// parity bit, two without, as "Parzystość:" composes it.
LineSettings LineOf(const ScanSetting& setting);
// The mode text a serial link opens with, such as "19200,e,8,1".
std::string ModeTextOf(const ScanSetting& setting);

// "none", "even" or "odd" (the connection panel's words); nothing for mark and space.
std::string_view ParityName(Parity parity);
// "19200 even"; empty for a network link.
std::string SettingText(const ScanSetting& setting);

}  // namespace kvb
