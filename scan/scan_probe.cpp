/*
 * Picks the register a bus scan reads at every address and builds that read: ProbeForMap walks the
 * map once, and BuildProbeRequest turns its result into one frame per slave address.
 */
#include "scan/scan_probe.h"

#include <string>

#include "modbus/request_builders.h"
#include "regmap/number_text.h"

namespace kvb {
namespace {

// The most registers one read reply can carry.
constexpr std::int32_t kMostRegistersRead = 125;

// Only a readable register qualifies, and only if its address text converts to 0..65535 and its
// count to 1..125; a count of 126 skips the node.
bool Probeable(const RegisterNode& node) {
    const int access = NodeAccess(&node);
    if (access != kAccessRO && access != kAccessRW) return false;
    std::int32_t address = 0;
    std::int32_t count = 0;
    return TryParseIntegerText(node.descriptor.Address, address) && address >= 0 && address <= 0xFFFF &&
           TryParseIntegerText(node.descriptor.Count, count) && count >= 1 && count <= kMostRegistersRead;
}

}  // namespace

ScanProbe ProbeForMap(const RegisterMap* map) {
    ScanProbe probe;
    if (map == nullptr) return probe;
    for (const RegisterNode* node = map->First(); node != nullptr; node = map->NextPreOrder(*node)) {
        if (!Probeable(*node)) continue;
        probe.target = node->descriptor;
        break;
    }
    return probe;
}

// The descriptor is wrapped in a temporary node because BuildReadRequest takes a node, and the
// slave is passed to it as decimal text.
void BuildProbeRequest(RequestFrame& frame, const ScanProbe& probe, std::uint8_t slave) {
    RegisterNode node;
    node.descriptor = probe.target;
    const std::u16string slaveText = DecimalText(slave);
    BuildReadRequest(frame, node, slaveText);
}

}  // namespace kvb
