/*
 * Builds the tab-separated lines of the log pane: one per exchange in standard, recording or debug
 * form, plus a recording's two header lines and its per-tick lines. ComposeExchangeLine picks the
 * form from the options and composes the line through ComposeLogLine, which also stamps
 * TLog.TimeStamp. It then passes the current descriptor's value to the host's value field or to
 * its calibration histogram.
 */
#include "modbus/log_lines.h"

namespace kvb {

namespace {

// Reads the member through a pointer-to-member. Without a descriptor it falls back to a
// function-local static empty string, so the returned reference stays valid after the call.
const std::u16string& TextOrEmpty(const RegisterDescriptor* desc, std::u16string RegisterDescriptor::*field) {
    static const std::u16string kEmpty;
    return desc ? desc->*field : kEmpty;
}

}  // namespace

std::u16string ComposeLogLine(LogLineForm form, WorkState& state, const std::tm& localNow,
                              const LogFormatSettings& format) {
    TLog& log = state.Log;
    // Every call stores the time, even for the standard and debug forms, which do not print it.
    log.TimeStamp = format.TimeText(localNow);
    const std::u16string& name = TextOrEmpty(state.CurDesc, &RegisterDescriptor::Name);
    const std::u16string& value = TextOrEmpty(state.CurDesc, &RegisterDescriptor::Value);
    switch (form) {
        case LogLineForm::Recording:
            return log.TimeStamp + u'\t' + value;
        case LogLineForm::Debug:
            return name + log.Separator + u'\t' + (log.StatusText.empty() ? value : log.StatusText) + u'\t' +
                   log.TxHex + u'\t' + log.RxHex;
        case LogLineForm::Standard:
            break;
    }
    // Reached by Standard and by any value outside the enum.
    return name + log.Separator + u'\t' + value;
}

std::u16string ComposeExchangeLine(WorkState& state, ExchangeHost& host, const ExchangeOptions& options,
                                   const std::tm& localNow, const LogFormatSettings& format) {
    LogLineForm form = LogLineForm::Standard;
    // Debug wins over recording when both are set.
    if (options.debug) {
        form = LogLineForm::Debug;
    } else if (options.recording) {
        form = LogLineForm::Recording;
    }
    std::u16string line = ComposeLogLine(form, state, localNow, format);

    const std::u16string value = TextOrEmpty(state.CurDesc, &RegisterDescriptor::Value);
    if (!options.calibration) {
        host.SetValueText(value);
    } else {
        host.AddCalibrationValue(value);
    }
    return line;
}

std::array<std::u16string, 2> RecordingHeaderLines(const std::tm& localNow, const std::u16string& deviceType,
                                                   const std::u16string& slaveText,
                                                   const RegisterDescriptor& recorded,
                                                   const LogFormatSettings& format) {
    // Wraps the single register in a one-element array so both overloads give identical lines.
    const RegisterDescriptor* const one[] = {&recorded};
    return RecordingHeaderLines(localNow, deviceType, slaveText, one, format);
}

std::array<std::u16string, 2> RecordingHeaderLines(const std::tm& localNow, const std::u16string& deviceType,
                                                   const std::u16string& slaveText,
                                                   std::span<const RegisterDescriptor* const> recorded,
                                                   const LogFormatSettings& format) {
    std::u16string columns = u"Czas";
    // A register named T at address 10 adds a TAB and "T(10)". Every pointer in `recorded` is
    // dereferenced, so none may be null.
    for (const RegisterDescriptor* desc : recorded) columns += u'\t' + desc->Name + u'(' + desc->Address + u')';
    return {format.DateText(localNow) + u'\t' + deviceType + u"\tSLV" + slaveText, columns};
}

std::u16string RecordingTickLine(const std::u16string& timeText, std::span<const std::u16string> values) {
    std::u16string line = timeText;
    for (const std::u16string& value : values) line += u'\t' + value;
    return line;
}

}  // namespace kvb
