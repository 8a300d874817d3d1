// Any bytes must give a map or one of the reader's messages; and whatever was read, complete or
// partial, must write and read back to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "regmap/errors.h"
#include "regmap/map_file.h"

namespace {

std::string Save(kvb::RegisterMap& map) {
    std::ostringstream out;
    kvb::SaveRegisterMap(out, map);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvb::RegisterMap map;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    try {
        kvb::ReadMapStream(map, input, [] {});
    } catch (const kvb::MapLoadError&) {
        // The partial map is checked like a whole one.
    }
    const std::string written = Save(map);
    kvb::RegisterMap again;
    std::istringstream reread(written);
    kvb::ReadMapStream(again, reread);  // throws, and so fails, if the writer wrote something unreadable
    if (Save(again) != written) std::abort();
    return 0;
}
