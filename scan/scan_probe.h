#pragma once
// What a bus scan asks every address: a read (function 3) of one register, the first readable
// one of the chosen map, so that a device of that type answers with a value rather than an
// exception; register 0 for one word when no map is chosen.
#include <cstdint>

#include "modbus/frame.h"
#include "regmap/register_model.h"

namespace kvb {

struct ScanProbe {
    // As the map gives it: address, register count and data type decide the request and how its
    // value reads.
    RegisterDescriptor target{u"", u"", u"0", u"WORD", u"1", u"RO", u"", u""};
};

// The first register of `map`, in the tree's order, that can be read (RO or RW) and whose
// address and count convert; the default probe when there is none or no map.
ScanProbe ProbeForMap(const RegisterMap* map);

// The probe's request to `slave`, CRC included.
void BuildProbeRequest(RequestFrame& frame, const ScanProbe& probe, std::uint8_t slave);

}  // namespace kvb
