#include "tools/kvb10cli/console_host.h"

#include "regmap/text_codec.h"

namespace kvb::cli {

void ConsoleHost::AppendLogLine(const std::u16string& line) {
    // Flushed per line, so a recording shows each reading as it comes.
    out_ << Utf16ToUtf8(line) << '\n' << std::flush;
}

}  // namespace kvb::cli
