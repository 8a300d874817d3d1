/*
 * Each call of the returned closure opens the port afresh from its own copy of the text. It passes
 * the setting's mode text only when OnLine, otherwise an empty one.
 */
#include "connect/scan_opener.h"

#include "connect/open_link.h"

namespace kvb {

ScanLinkOpener ScanOpenerFor(std::string portText, std::uint16_t replyTimeoutMs) {
    return [portText = std::move(portText), replyTimeoutMs](const ScanSetting& setting, LinkError& why) {
        LinkOpening opening = OpenLink(portText, setting.OnLine() ? ModeTextOf(setting) : std::string(), replyTimeoutMs);
        why = opening.error;
        return std::move(opening.link);
    };
}

}  // namespace kvb
