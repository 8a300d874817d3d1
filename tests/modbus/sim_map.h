#pragma once
// The map the exchange tests serve with the simulator: group POMIARY of 50 WORD registers
// W0..W49 (addresses 100.., values 0, 10, 20, ...), group INFO with one register of every
// other type, group TRZY of three WORD registers T0..T2 (150.., values 100, 200, 300), and group
// OPIS with a TEXT of 16 registers (300) and a WORD at 0x0300. Written as a map file into a
// directory of the test's own.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "regmap/map_file.h"
#include "regmap/number_text.h"
#include "tests/support/test_map.h"

namespace kvb::test {

constexpr int kSimWords = 50;

// "W7" of "W" and 7; appended to a copy of the prefix, which g++ 12 does not misread as an
// overlapping copy, as it does the literal + string form.
inline std::u16string Numbered(std::u16string prefix, int number) { return prefix += DecimalText(number); }

inline void BuildSimMap(RegisterMap& map) {
    RegisterNode& words = AddGroup(map, u"POMIARY");
    for (int i = 0; i < kSimWords; ++i)
        Add(map, &words, {Numbered(u"W", i), DecimalText(100 + i), u"WORD", u"1", u"RO", DecimalText(10 * i)});
    RegisterNode& info = AddGroup(map, u"INFO");
    Add(map, &info, {u"NAZWA", u"200", u"TEXT", u"4", u"RO", u"\u017B\u00F3\u0142w"});  // Żółw
    Add(map, &info, {u"GAIN", u"210", u"REAL", u"2", u"RW", u"1,5"});
    Add(map, &info, {u"OFS", u"212", u"INT", u"1", u"RW", u"-2"});
    RegisterNode& mode = Add(map, &info, {u"MODE", u"214", u"HEX", u"1", u"RW", u"$0002"});
    for (int i = 0; i < 3; ++i) AddOption(map, mode, {Numbered(u"tryb ", i), DecimalText(i), u"BIT"});
    Add(map, &info, {u"PRC", u"216", u"PREC", u"2", u"RO", u"3,25"});
    RegisterNode& three = AddGroup(map, u"TRZY");
    for (int i = 0; i < 3; ++i)
        Add(map, &three, {Numbered(u"T", i), DecimalText(150 + i), u"WORD", u"1", u"RO", DecimalText(100 * (i + 1))});
    RegisterNode& text = AddGroup(map, u"OPIS");
    Add(map, &text, {u"DLUGI", u"300", u"TEXT", u"16", u"RO", u"Przetwornik pomiarowy KV10 nr 42"});
    Add(map, &text, {u"ADR3", u"$0300", u"WORD", u"1", u"RO", u"5"});
}

inline std::filesystem::path WriteSimMap(const std::filesystem::path& path) {
    RegisterMap map;
    BuildSimMap(map);
    std::ofstream file(path, std::ios::binary);
    SaveRegisterMap(file, map);
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
    return path;
}

}  // namespace kvb::test
