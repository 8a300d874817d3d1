/*
 * Formats broken-down local time as zero-padded 24-hour time and year-month-day date texts joined
 * by the settings' separators, and fetches the current local time for them.
 */
#include "modbus/log_format.h"

namespace kvb {

namespace {

void AppendDigits(std::u16string& out, int value, int width) {
    std::u16string digits;
    // Loops at least `width` times for the padding and goes on while digits remain, so 7 at width
    // 2 gives "07" while 12345 at width 4 stays "12345".
    for (int i = 0; i < width || value > 0; ++i) {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    }
    out += digits;
}

}  // namespace

std::u16string LogFormatSettings::TimeText(const std::tm& local) const {
    std::u16string text;
    AppendDigits(text, local.tm_hour, 2);
    text += TimeSeparator;
    AppendDigits(text, local.tm_min, 2);
    text += TimeSeparator;
    AppendDigits(text, local.tm_sec, 2);
    return text;
}

std::u16string LogFormatSettings::DateText(const std::tm& local) const {
    std::u16string text;
    // std::tm counts years from 1900 and months from 0, hence both offsets.
    AppendDigits(text, local.tm_year + 1900, 4);
    text += DateSeparator;
    AppendDigits(text, local.tm_mon + 1, 2);
    text += DateSeparator;
    AppendDigits(text, local.tm_mday, 2);
    return text;
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace kvb
