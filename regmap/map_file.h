#pragma once
// The binary register map file: reading (versions 0, 1 and 2) and writing (version 2).
// Errors throw MapLoadError with the message the user sees; the map then keeps what was read
// before the fault.
#include <functional>
#include <iosfwd>
#include <string>

#include "regmap/register_model.h"

namespace kvb {

// Called each time a node tagged "CAL" has been read (the window turns its calibration view on).
using CalibrationNodeSeen = std::function<void()>;

// A map file opened for reading while writers are kept out (shared lock, not waited for).
class OpenedMapFile {
public:
    // Throws MapLoadError("Cannot open file \"<path>\". <system's description>").
    explicit OpenedMapFile(const std::string& path);
    ~OpenedMapFile();
    OpenedMapFile(const OpenedMapFile&) = delete;
    OpenedMapFile& operator=(const OpenedMapFile&) = delete;

    const std::string& Path() const { return path_; }
    int Descriptor() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Empties `map`, then reads the file into it.
void ReadOpenedMap(RegisterMap& map, OpenedMapFile& file, const CalibrationNodeSeen& onCalibrationNode = {});
// Opens, then reads: an open failure leaves `map` as it was.
void LoadRegisterMap(RegisterMap& map, const std::string& path, const CalibrationNodeSeen& onCalibrationNode = {});
// Empties `map`, then reads the stream into it.
void ReadMapStream(RegisterMap& map, std::istream& stream, const CalibrationNodeSeen& onCalibrationNode = {});

// Writes the whole map, or only `single` with its subtree.
void SaveRegisterMap(std::ostream& stream, RegisterMap& map, RegisterNode* single = nullptr);

// The user-data chunk's payload: the eight descriptor fields as tagged texts.
// VTLoadNode reads from `data` (at most `size` bytes) and returns the bytes consumed.
std::size_t VTLoadNode(RegisterNode& node, const unsigned char* data, std::size_t size);
void VTSaveNode(const RegisterNode& node, std::string& out);

}  // namespace kvb
