/*
 * Builds the device's holding registers from a register map. Each readable node's Address and
 * Count are checked and its Value encoded. One libmodbus mapping, covering the lowest to highest
 * served address, is then filled in map order. held_ marks which addresses are really served,
 * since the span may have gaps. SIG and R2 registers of numeric types wander: PrepareRead rewrites
 * them around a centre, and NoteWrite resets the centre to what a write left.
 */
#include "sim/register_store.h"

#include <algorithm>
#include <bit>
#include <new>

#include "regmap/number_text.h"
#include "regmap/text_codec.h"
#include "sim/value_encoding.h"

namespace kvb::sim {
namespace {

// One flag per 16-bit address; address plus count may reach this but not pass it.
constexpr std::size_t kAddressSpace = 65536;
// A reading of these registers moves by up to this many steps around its centre.
constexpr int kWanderSteps = 3;
// A real reading moves in hundredths, so by at most 0.03 either way.
constexpr double kRealStep = 0.01;

bool IsWanderingName(const std::u16string& name) { return name == u"SIG" || name == u"R2"; }

struct Placed {
    std::size_t address;
    std::vector<std::uint16_t> registers;
    const RegisterNode* node;
};

}  // namespace

RegisterStore::RegisterStore(const RegisterMap& map, std::uint32_t seed) : held_(kAddressSpace, false), random_(seed) {
    std::vector<Placed> placed;
    map.ForEachNode([&](const RegisterNode& node) {
        const RegisterDescriptor& d = node.descriptor;
        const int access = AccessCodeOf(d.Access);
        if (access != kAccessRO && access != kAccessRW) return;
        std::int32_t address = 0, count = 0;
        std::string reason;
        // Example: Address 65530 with Count 8 passes the address check but fails the count check,
        // as 65538 exceeds 65536.
        if (!TryParseIntegerText(d.Address, address) || address < 0 || address >= static_cast<int>(kAddressSpace))
            reason = "address '" + Utf16ToUtf8(d.Address) + "' is not a register address";
        else if (!TryParseIntegerText(d.Count, count) || count < 1 ||
                 static_cast<std::size_t>(address) + static_cast<std::size_t>(count) > kAddressSpace)
            reason = "count '" + Utf16ToUtf8(d.Count) + "' does not fit the address space";
        if (!reason.empty()) {
            skipped_.push_back("register \"" + Utf16ToUtf8(d.Name) + "\" not served: " + reason);
            return;
        }
        placed.push_back({static_cast<std::size_t>(address),
                          EncodeValue(DataTypeCodeOf(d.DataType), d.Value, static_cast<std::size_t>(count)), &node});
    });

    // low starts at the top so that any address lowers it. Example: nodes at 100 (2 wide) and 40
    // (1 wide) give [40, 102), which is 62 registers.
    std::size_t low = 0, high = 0;  // served span [low, high)
    if (!placed.empty()) {
        low = kAddressSpace;
        for (const Placed& p : placed) {
            low = std::min(low, p.address);
            high = std::max(high, p.address + p.registers.size());
        }
    }
    // Only holding registers are allocated, starting at low; Slot subtracts that start.
    mapping_.reset(modbus_mapping_new_start_address(0, 0, 0, 0, static_cast<unsigned>(low),
                                                    static_cast<unsigned>(high - low), 0, 0));
    if (!mapping_) throw std::bad_alloc();

    // In map order: where registers overlap, the later one's initial value wins.
    for (const Placed& p : placed) {
        for (std::size_t i = 0; i < p.registers.size(); ++i) {
            const auto address = static_cast<std::uint16_t>(p.address + i);
            held_[address] = true;
            Slot(address) = p.registers[i];
        }
        const RegisterDescriptor& d = p.node->descriptor;
        if (!IsWanderingName(d.Name)) continue;
        Wandering w{static_cast<std::uint16_t>(p.address), Reading::Unsigned, 0};
        switch (DataTypeCodeOf(d.DataType)) {
        case kTypeWord:
        case kTypeHex:
            break;
        case kTypeInt:
            w.reading = Reading::Signed;
            break;
        case kTypeReal:
        case kTypePrec:
            // A real needs two registers; a one-register real is not made wandering.
            if (p.registers.size() < 2) continue;
            w.reading = Reading::Real;
            break;
        default:
            continue;
        }
        w.centre = CurrentValue(w);
        wandering_.push_back(w);
    }
}

double RegisterStore::CurrentValue(const Wandering& w) {
    switch (w.reading) {
    case Reading::Unsigned:
        return Slot(w.address);
    case Reading::Signed:
        return static_cast<std::int16_t>(Slot(w.address));
    case Reading::Real:
        break;
    }
    // Low word first: the addressed register holds the float's low 16 bits and the next one its
    // high bits, as PrepareRead writes them.
    const std::uint32_t bits = Slot(w.address) | static_cast<std::uint32_t>(Slot(w.address + 1)) << 16;
    return std::bit_cast<float>(bits);
}

std::uint16_t& RegisterStore::Slot(std::uint16_t address) {
    return mapping_->tab_registers[address - mapping_->start_registers];
}

bool RegisterStore::Holds(std::uint16_t first, unsigned count) const {
    // An empty range or one past the top address is refused, as is any range with an unserved gap.
    if (count == 0 || first + static_cast<std::size_t>(count) > kAddressSpace) return false;
    for (std::size_t a = first; a < first + static_cast<std::size_t>(count); ++a)
        if (!held_[a]) return false;
    return true;
}

bool RegisterStore::Overlaps(const Wandering& w, std::uint16_t first, unsigned count) {
    // Example: a real at 10 covers 10 and 11, so it overlaps a request for register 11 alone.
    const unsigned width = w.reading == Reading::Real ? 2 : 1;
    return w.address < first + static_cast<std::size_t>(count) && first < w.address + width;
}

void RegisterStore::PrepareRead(std::uint16_t first, unsigned count) {
    // Each overlapping wanderer draws its own step from -3 to 3, so one seed repeats the same
    // readings for the same requests.
    std::uniform_int_distribution<int> steps(-kWanderSteps, kWanderSteps);
    for (const Wandering& w : wandering_) {
        if (!Overlaps(w, first, count)) continue;
        const int step = steps(random_);
        switch (w.reading) {
        case Reading::Unsigned:
            Slot(w.address) = static_cast<std::uint16_t>(std::clamp(w.centre + step, 0.0, 65535.0));
            break;
        case Reading::Signed:
            Slot(w.address) = static_cast<std::uint16_t>(static_cast<int>(std::clamp(w.centre + step, -32768.0, 32767.0)));
            break;
        case Reading::Real: {
            const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(w.centre + step * kRealStep));
            Slot(w.address) = static_cast<std::uint16_t>(bits);
            Slot(w.address + 1) = static_cast<std::uint16_t>(bits >> 16);
            break;
        }
        }
    }
}

void RegisterStore::NoteWrite(std::uint16_t first, unsigned count) {
    // The centre becomes whatever the write left in the registers.
    for (Wandering& w : wandering_)
        if (Overlaps(w, first, count)) w.centre = CurrentValue(w);
}

}  // namespace kvb::sim
