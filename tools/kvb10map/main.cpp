// kvb10map: prints a register map file as JSON, or builds one from JSON.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "regmap/errors.h"
#include "regmap/map_file.h"
#include "tools/kvb10map/json_source.h"
#include "tools/kvb10map/map_json.h"

namespace {

// Command-line mistakes return 2 along with the usage text. Failed loads, reads and writes return
// 1.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: kvb10map dump MAP.dat\n"
    "       kvb10map build MAP.json -o MAP.dat\n"
    "\n"
    "dump   prints the register map file MAP.dat as JSON (UTF-8) on standard output\n"
    "build  writes the register map described by MAP.json to MAP.dat\n";

// Prints the problem and then the whole usage text to standard error. It returns the usage status,
// so each caller can return its result directly.
int Usage(const std::string& problem) {
    std::cerr << "kvb10map: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// When the map fails to load, only the loader's message is printed, to standard error, and
// standard output stays empty.
int Dump(const std::string& mapPath) {
    kvb::RegisterMap map;
    try {
        kvb::LoadRegisterMap(map, mapPath);
    } catch (const kvb::MapLoadError& error) {
        std::cerr << error.what() << "\n";
        return kExitFailure;
    }
    const std::string json = kvb::MapToJson(map);
    // A full disk or a closed pipe must not pass for a complete dump.
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0) {
        std::cerr << "Cannot write to standard output. " << std::strerror(errno) << "\n";
        return kExitFailure;
    }
    return 0;
}

// Writes beside the target, then renames, so that a failed build leaves no half-written map;
// the temporary file goes whatever step fails.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    // The temporary file is the target's path plus ".tmp", in the same directory, so the rename
    // stays on one file system. Any file already under that name is truncated.
    const std::string temporary = path + ".tmp";
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // The stream state after close covers both the write and the final flush, so a full disk
        // shows up here.
        written = static_cast<bool>(out);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    // errno is saved across remove, so the caller's strerror names the failed write or rename and
    // not the removal.
    const int error = errno;
    std::remove(temporary.c_str());
    errno = error;
    return false;
}

// The steps run in order: read, convert, serialize to memory, then write. A bad source or map
// stops before MAP.dat is touched.
int Build(const std::string& jsonPath, const std::string& mapPath) {
    std::string json;
    if (const auto error = kvb::ReadJsonSource(jsonPath, json)) {
        std::cerr << *error << "\n";
        return kExitFailure;
    }
    kvb::RegisterMap map;
    try {
        kvb::MapFromJson(json, map);
    } catch (const kvb::MapJsonError& error) {
        // The JSON error's message only gives a place inside the text, so the source path is put
        // in front of it.
        std::cerr << jsonPath << ": " << error.what() << "\n";
        return kExitFailure;
    }
    std::ostringstream bytes;
    kvb::SaveRegisterMap(bytes, map);
    if (!WriteWholeFile(mapPath, bytes.str())) {
        std::cerr << "Cannot write file \"" << mapPath << "\". " << std::strerror(errno) << "\n";
        return kExitFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given");
    const std::string& command = args[0];
    // Help is recognized only as the first argument. It goes to standard output with status 0.
    if (command == "-h" || command == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "dump") {
        // dump takes exactly one argument. Extra arguments are a usage error, not ignored.
        if (args.size() != 2) return Usage("dump takes one map file");
        return Dump(args[1]);
    }
    if (command == "build") {
        std::string input, output;
        // -o may come before or after the JSON file. A second -o, a trailing -o or a second input
        // file is a usage error; "build a.json -o b.dat" gives input a.json and output b.dat.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "-o") {
                if (i + 1 == args.size() || !output.empty()) return Usage("-o takes one output file");
                output = args[++i];
            } else if (input.empty()) {
                input = args[i];
            } else {
                return Usage("build takes one JSON file");
            }
        }
        // Both names must be present, whatever their order.
        if (input.empty() || output.empty()) return Usage("build needs a JSON file and -o MAP.dat");
        return Build(input, output);
    }
    return Usage("unknown command \"" + command + "\"");
}
