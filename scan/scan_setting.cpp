/*
 * Turns a scan setting into the link's line settings, its mode text and its displayed words, with
 * parity deciding the stop bits: none takes two, any other parity takes one.
 */
#include "scan/scan_setting.h"

namespace kvb {
namespace {

// Mark and space have no panel entry and map to None, so their mode text ends in ",n,8,2".
ParityEntry EntryOf(Parity parity) {
    if (parity == Parity::Even) return ParityEntry::Even;
    if (parity == Parity::Odd) return ParityEntry::Odd;
    return ParityEntry::None;
}

}  // namespace

LineSettings LineOf(const ScanSetting& setting) {
    const StopBits stop = setting.parity == Parity::None ? StopBits::Two : StopBits::One;
    return LineSettings{setting.baud, setting.parity, 8, stop};
}

std::string ModeTextOf(const ScanSetting& setting) {
    return ComposeModeText(std::to_string(setting.baud), static_cast<int>(EntryOf(setting.parity)));
}

std::string_view ParityName(Parity parity) {
    switch (parity) {
        case Parity::None:
            return "none";
        case Parity::Even:
            return "even";
        case Parity::Odd:
            return "odd";
        case Parity::Mark:
        case Parity::Space:
            break;
    }
    return {};
}

std::string SettingText(const ScanSetting& setting) {
    if (!setting.OnLine()) return {};
    return std::to_string(setting.baud) + ' ' + std::string(ParityName(setting.parity));
}

}  // namespace kvb
