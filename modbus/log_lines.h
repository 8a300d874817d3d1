#pragma once
// The line each exchange leaves in the log pane, and where its value goes besides.
#include <array>
#include <ctime>
#include <span>
#include <string>

#include "modbus/exchange_host.h"
#include "modbus/exchange_options.h"
#include "modbus/log_format.h"
#include "modbus/work_state.h"

namespace kvb {

enum class LogLineForm { Standard, Recording, Debug };

// standard:  Name Separator TAB Value
// recording: time TAB Value
// debug:     Name Separator TAB (StatusText, or Value when it is empty) TAB TxHex TAB RxHex
// Name and Value come from CurDesc (empty without one). Stores the time text in TLog.TimeStamp.
std::u16string ComposeLogLine(LogLineForm form, WorkState& state, const std::tm& localNow,
                              const LogFormatSettings& format = {});

// The line of the exchange just ended, as `options` say: debug form when "Debug" is checked, else
// recording form while the record button is down, else standard. Outside a calibration run the
// value goes to the value field; during one it is handed to the histogram, which counts it.
std::u16string ComposeExchangeLine(WorkState& state, ExchangeHost& host, const ExchangeOptions& options,
                                   const std::tm& localNow, const LogFormatSettings& format = {});

// The two lines a recording begins with: date TAB device type TAB "SLV" slave text, then
// "Czas" TAB Name(Address) of the recorded register.
std::array<std::u16string, 2> RecordingHeaderLines(const std::tm& localNow, const std::u16string& deviceType,
                                                   const std::u16string& slaveText,
                                                   const RegisterDescriptor& recorded,
                                                   const LogFormatSettings& format = {});

// The same for a recording of several registers: the second line names each column,
// "Czas" TAB Name(Address) TAB Name(Address) ... With one register both lines are the ones above.
std::array<std::u16string, 2> RecordingHeaderLines(const std::tm& localNow, const std::u16string& deviceType,
                                                   const std::u16string& slaveText,
                                                   std::span<const RegisterDescriptor* const> recorded,
                                                   const LogFormatSettings& format = {});

// The line of one tick of a recording: the time text, then each register's value text, TAB-
// separated; a register whose read failed leaves its text empty. With one value it is the
// recording-form line of ComposeLogLine.
std::u16string RecordingTickLine(const std::u16string& timeText, std::span<const std::u16string> values);

}  // namespace kvb
