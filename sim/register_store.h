#pragma once
// The registers of one map as the simulated device holds them: a libmodbus mapping spanning the
// map's lowest to highest address, the set of addresses the map really holds, and the registers
// whose reading wanders so that recordings show live data: those named SIG and R2, by up to
// 3 counts (integers) or 3 hundredths (real numbers, as the tool shows them) around the value
// the map gives or the last one written.
#include <modbus.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "regmap/register_model.h"

namespace kvb::sim {

class RegisterStore {
public:
    // Every RO or RW node of `map` is served at its Address, Count registers wide, starting with
    // its Value. `seed` drives the wandering readings.
    RegisterStore(const RegisterMap& map, std::uint32_t seed);

    // Why registers of the map are not served (bad Address or Count), one UTF-8 line each.
    const std::vector<std::string>& Skipped() const { return skipped_; }

    bool Holds(std::uint16_t first, unsigned count) const;
    // Before a read: the wandering registers in the range get a fresh reading.
    void PrepareRead(std::uint16_t first, unsigned count);
    // After a write: what was written becomes the centre of the wandering registers in the range.
    void NoteWrite(std::uint16_t first, unsigned count);

    modbus_mapping_t* Mapping() { return mapping_.get(); }

private:
    enum class Reading { Unsigned, Signed, Real };
    struct Wandering {
        std::uint16_t address;
        Reading reading;
        double centre;
    };
    struct MappingFree {
        void operator()(modbus_mapping_t* mapping) const { modbus_mapping_free(mapping); }
    };

    std::uint16_t& Slot(std::uint16_t address);
    double CurrentValue(const Wandering& w);
    static bool Overlaps(const Wandering& w, std::uint16_t first, unsigned count);

    std::vector<bool> held_;
    std::vector<Wandering> wandering_;
    std::vector<std::string> skipped_;
    std::unique_ptr<modbus_mapping_t, MappingFree> mapping_;
    std::mt19937 random_;
};

}  // namespace kvb::sim
