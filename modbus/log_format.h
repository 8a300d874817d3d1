#pragma once
// Date and time texts of the log pane: "hh:mm:ss" (24-hour, two digits each) and "yyyy-mm-dd".
#include <ctime>
#include <string>

namespace kvb {

struct LogFormatSettings {
    char16_t DateSeparator = u'-';
    char16_t TimeSeparator = u':';

    std::u16string TimeText(const std::tm& local) const;
    std::u16string DateText(const std::tm& local) const;
};

// The current local time, broken down.
std::tm LocalTimeNow();

}  // namespace kvb
