#pragma once
// The registers a request touches, and the first chosen address among them.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kvb::sim {

struct RegisterRange {
    std::uint16_t first = 0;
    unsigned count = 0;  // 0 for a request that touches no register (diagnostics)

    bool Holds(std::uint16_t address) const { return address >= first && address < first + std::size_t{count}; }
};

// A 16-bit field of a request, high byte first.
inline std::uint16_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// A whole request: 1 register for a single write (6), the count field for a read (3) or a
// multiple write (16).
RegisterRange RangeOf(const std::vector<std::uint8_t>& request);

inline std::uint16_t AddressOf(std::uint16_t key) { return key; }
template <typename Value>
std::uint16_t AddressOf(const std::pair<const std::uint16_t, Value>& entry) {
    return entry.first;
}

// The first entry of an ordered set or map of addresses that lies in `range`, or end().
template <typename Ordered>
typename Ordered::const_iterator FirstIn(const Ordered& addresses, RegisterRange range) {
    const auto it = addresses.lower_bound(range.first);
    return it != addresses.end() && range.Holds(AddressOf(*it)) ? it : addresses.end();
}

}  // namespace kvb::sim
