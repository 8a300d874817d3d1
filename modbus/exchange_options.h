#pragma once
// What an action reads of the controls when it starts; it travels with the action as a value, so
// the engine never asks the window in the middle of an exchange.
#include <string>

namespace kvb {

struct ExchangeOptions {
    std::u16string slaveText = u"1";  // "Adres:" as typed; converted when the request is built
    bool log = true;                  // "Log": a group read's name line and closing empty line
    bool debug = false;               // "Debug": the exchange line in its debug form
    bool recording = false;           // the record button is down: the recording form
    bool calibration = false;         // a calibration run: values are counted, not shown
    bool singleRegisterWrite = true;  // a one-register value goes out as function 6
    bool blockReads = true;           // "Odczyt blokami": a group walk reads runs of registers in one request
};

}  // namespace kvb
