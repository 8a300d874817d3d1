#pragma once
// A scan's results as text: a line per device or noise found, and the CSV file of them all.
#include <ostream>
#include <span>
#include <string>

#include "scan/bus_scan.h"

namespace kvb {

// "38400 even, address 5: value 1234, 12.3 ms", "... exception 02, ..." or "... noise $05..., ...";
// a network link's lines begin with the address.
std::string HitLine(const ScanHit& hit);

// A header line, then one line per hit in the order found. Fields with a comma, a quote or a line
// break are quoted (a REAL value has a decimal comma).
void WriteScanCsv(std::ostream& out, std::span<const ScanHit> hits);

}  // namespace kvb
