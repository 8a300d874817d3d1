#pragma once
// Group walks in blocks against the simulator: the map they read, the devices they meet, and an
// independent count of the fewest requests such a device allows.
//
// Group BLOKI: K0..K9 WORD at 100..109; a hole; F REAL 120, P PREC 122, N INT 124, NAZWA TEXT of
// 8 registers 125, H HEX 133; a hole; L0..L29 WORD 200..229, OPIS TEXT of 16 registers 230.
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "regmap/map_file.h"
#include "regmap/number_text.h"
#include "tests/modbus/sim_map.h"
#include "tests/support/test_map.h"

namespace kvb::test {

// `without`: a register left out (the device's own map then lacks it).
inline RegisterNode& BuildBlockMap(RegisterMap& map, const std::u16string& without = {}) {
    RegisterNode& group = AddGroup(map, u"BLOKI");
    auto add = [&](const RegisterFields& f) {
        if (f.name != without) Add(map, &group, f);
    };
    for (int i = 0; i < 10; ++i) add({Numbered(u"K", i), DecimalText(100 + i), u"WORD", u"1", u"RO", DecimalText(7 * i)});
    add({u"F", u"120", u"REAL", u"2", u"RW", u"-12,75"});
    add({u"P", u"122", u"PREC", u"2", u"RO", u"0,125"});
    add({u"N", u"124", u"INT", u"1", u"RW", u"-300"});
    add({u"NAZWA", u"125", u"TEXT", u"8", u"RO", u"Zegar \u0141\u00F3d\u017A"});  // Zegar Łódź
    add({u"H", u"133", u"HEX", u"1", u"RW", u"$BEEF"});
    for (int i = 0; i < 30; ++i) add({Numbered(u"L", i), DecimalText(200 + i), u"WORD", u"1", u"RO", DecimalText(1000 + i)});
    add({u"OPIS", u"230", u"TEXT", u"16", u"RO", u"Przetwornik KV10, wersja 3.2"});
    return group;
}

inline std::filesystem::path WriteBlockMap(const std::filesystem::path& path, const std::u16string& without = {}) {
    RegisterMap map;
    BuildBlockMap(map, without);
    std::ofstream file(path, std::ios::binary);
    SaveRegisterMap(file, map);
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
    return path;
}

struct BlockCase {
    const char* label;
    unsigned deviceLimit = 0;     // the most registers the device takes in one request; 0: any
    bool echo = false;            // the adapter echoes every request
    const char16_t* refused = u"";  // a register the device refuses (its map lacks it)
    bool noDevice = false;        // nothing answers at the tool's slave address
    const char* refusal = "";     // how a block too long is refused: an exception code, 0 silence

    // The simulator's options: paced, as a line at `baud` is.
    std::vector<std::string> SimOptions(const std::string& baud) const {
        std::vector<std::string> options{"--baud", baud};
        if (deviceLimit != 0)
            options.insert(options.end(), {"--max-block", std::to_string(deviceLimit) + (*refusal ? ":" : "") + refusal});
        if (echo) options.push_back("--echo");
        if (noDevice) options.insert(options.end(), {"--slave", "2"});
        return options;
    }
    bool Settles() const { return std::u16string_view(refused).empty() && !noDevice; }
};

inline void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.label; }

inline const std::vector<BlockCase>& BlockCases() {
    static const std::vector<BlockCase> cases = {
        {"any_size"},
        {"any_size_echo", 0, true},
        {"limit_1", 1},
        {"limit_2", 2},
        {"limit_8", 8},
        {"limit_8_echo", 8, true},
        {"limit_8_refused_with_02", 8, false, u"", false, "2"},
        {"limit_8_silent", 8, true, u"", false, "0"},
        {"limit_61", 61},
        {"limit_61_echo", 61, true},
        {"refused_in_the_middle", 0, false, u"K5"},
        {"refused_in_the_middle_limit_8_echo", 8, true, u"L12"},
        {"no_device", 0, false, u"", true},
    };
    return cases;
}

// The fewest read requests for the group's walk on a device taking `deviceLimit` registers (0:
// any) through a buffer holding `linkWords`: runs of registers that follow one another packed
// greedily, never splitting a register; the walk stops after the first register the device
// cannot serve alone (read on its own).
inline int FewestRequests(const RegisterNode& group, unsigned deviceLimit, unsigned linkWords) {
    const unsigned most = deviceLimit == 0 ? linkWords : std::min(deviceLimit, linkWords);
    int requests = 0;
    unsigned blockWords = 0;
    int blockEnd = -1;
    for (const auto& child : group.children) {
        const int address = ParseIntegerText(child->descriptor.Address);
        const unsigned words = static_cast<unsigned>(ParseIntegerText(child->descriptor.Count));
        if (words > most) return requests + 1;
        if (address == blockEnd && blockWords + words <= most) {
            blockWords += words;
        } else {
            ++requests;
            blockWords = words;
        }
        blockEnd = address + static_cast<int>(words);
    }
    return requests;
}

}  // namespace kvb::test
