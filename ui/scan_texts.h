#pragma once
// The scan dialog's words: the setting and address being tried with the time gone and left, and
// how a scan ended.
#include <QString>

#include "scan/bus_scan.h"

namespace kvb {

// "38400 even (3/15), adres 17 · upłynęło 2,1 s, pozostało najwyżej 30,5 s"; without the setting on
// a network link.
QString ProgressText(const ScanProgress& progress);

// "Znaleziono 2 urządzenia w 4,2 s.", "Nie znaleziono żadnego urządzenia (…)", "Przerwano …", with
// what a user does next.
QString SummaryText(const ScanSummary& summary);

// "1 urządzenie", "2 urządzenia", "5 urządzeń", "22 urządzenia", "12 urządzeń".
QString DeviceCountText(std::size_t count);

}  // namespace kvb
