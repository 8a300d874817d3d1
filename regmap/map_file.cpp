#include "regmap/map_file.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "regmap/map_bytes.h"
#include "regmap/map_reading.h"
#include "regmap/tagged_text.h"

namespace kvb {
namespace {

constexpr char kStreamReadError[] = "Stream read error";
constexpr char kInvalidPropertyValue[] = "Invalid property value";

// The six 16-bit units of the header; unit 3 is the version and unit 4 is not checked.
constexpr std::uint16_t kHeaderUnits[6] = {0x2045, 0x0056, 0x0054, 2, 0x0020, 0x2046};
constexpr std::size_t kHeaderSize = 12;
constexpr std::uint16_t kWrittenVersion = 2;
// Versions 0 and 1 carry no count: read until the end of the file.
constexpr std::uint32_t kUncountedTopLevel = 2147483647;

enum ChunkType : std::int32_t {
    kChunkNode = 1,
    kChunkBase = 2,
    kChunkCaption = 3,
    kChunkUserData = 4,
};

constexpr std::size_t kChunkHeaderSize = 8;
// States bits that only describe the moment (focus, painting, ...) and are never stored.
constexpr std::uint16_t kWrittenStatesMask = 0xDDE9;

// Versions 0 and 1 store the states in one byte; bit 7 there stands for visible and selected.
std::uint16_t WidenStates(std::uint8_t stored) {
    return stored & 0x80 ? static_cast<std::uint16_t>(stored | kStateSelected)
                         : static_cast<std::uint16_t>(stored | kStateVisible);
}

void ReadDescriptorFields(RegisterNode& node, ByteReader& payload) {
    // Field by field, so that a fault keeps what was read before it.
    for (int field = 0; field < RegisterDescriptor::kFieldCount; ++field)
        node.descriptor.Field(field) = ReadTaggedText(payload);
}

void ClearSelectedBelow(RegisterNode& top) {
    std::vector<RegisterNode*> pending{&top};
    while (!pending.empty()) {
        RegisterNode* node = pending.back();
        pending.pop_back();
        node->states &= static_cast<std::uint16_t>(~kStateSelected);
        for (auto& child : node->children) pending.push_back(child.get());
    }
}

// Reads the nodes with an explicit stack of open node chunks rather than recursion, since a
// file may nest its nodes arbitrarily deep.
class MapReader {
public:
    MapReader(RegisterMap& map, const unsigned char* data, std::size_t size, const CalibrationNodeSeen& onCalibrationNode)
        : map_(map), data_(data), in_(data, size, kStreamReadError), onCalibrationNode_(onCalibrationNode) {}

    void Read() {
        std::uint32_t count = ReadHeader();
        while (!in_.AtEnd() && count > 0) {
            --count;
            RegisterNode& node = map_.AppendTopLevel();
            try {
                ReadNodeTree(node);
            } catch (const MapLoadError&) {
                // The partial node stays in the tree, which allows no multiple selection either.
                ClearSelectedBelow(node);
                throw;
            }
            ClearSelectedBelow(node);
        }
    }

private:
    struct OpenNode {
        RegisterNode* node;
        std::int64_t end;  // may lie before the chunk's start or beyond the file in a broken file
        std::uint32_t childrenLeft;
    };

    std::uint32_t ReadHeader() {
        if (in_.Size() < kHeaderSize) throw MapLoadError("Unable to load tree structure, not enough data available.");
        std::uint16_t units[6];
        for (std::uint16_t& unit : units) unit = in_.U16();
        for (int i : {0, 1, 2, 5})
            if (units[i] != kHeaderUnits[i]) throw MapLoadError("Unable to load tree structure, the format is wrong.");
        version_ = units[3];
        if (version_ > kWrittenVersion) throw MapLoadError("Unable to load tree structure, the version is unknown.");
        return version_ == 2 ? in_.U32() : kUncountedTopLevel;
    }

    void ReadNodeTree(RegisterNode& root) {
        open_.clear();
        OpenNodeChunk(root);
        while (!open_.empty()) {
            OpenNode& top = open_.back();
            if (top.childrenLeft > 0) {
                --top.childrenLeft;
                OpenNodeChunk(RegisterMap::AppendChild(*top.node));
            } else if (static_cast<std::int64_t>(in_.Position()) < top.end) {
                ReadSubChunk(top);
            } else if (static_cast<std::int64_t>(in_.Position()) != top.end) {
                throw MapLoadError("Stream data corrupt. Unexpected data after node's end position.");
            } else {
                open_.pop_back();
            }
        }
    }

    void OpenNodeChunk(RegisterNode& node) {
        const std::int32_t type = in_.I32();
        const std::int32_t size = in_.I32();
        if (type != kChunkNode) throw MapLoadError("Stream data corrupt. A node's anchor chunk is missing.");
        open_.push_back({&node, static_cast<std::int64_t>(in_.Position()) + size, 0});
    }

    void ReadSubChunk(OpenNode& open) {
        const std::int32_t type = in_.I32();
        const std::int32_t size = in_.I32();
        switch (type) {
            case kChunkBase:
                // The base chunk's size is not used: the children follow the record directly.
                open.childrenLeft = ReadBaseRecord(*open.node);
                break;
            case kChunkUserData:
                if (size > 0) ReadUserData(*open.node, static_cast<std::uint32_t>(size));
                break;
            case kChunkCaption:
                // The caption repeats the Name and changes nothing.
                if (size > 0) in_.Skip(static_cast<std::uint32_t>(size));
                break;
            default:
                // Skipping backwards could repeat forever.
                if (size < 0) throw MapLoadError(kStreamReadError);
                in_.Skip(static_cast<std::uint32_t>(size));
                break;
        }
    }

    std::uint32_t ReadBaseRecord(RegisterNode& node) {
        const std::uint32_t childCount = in_.U32();
        node.nodeHeight = static_cast<std::uint16_t>(in_.U32());
        node.states = version_ == 2 ? in_.U16() : WidenStates(in_.U8());
        node.align = in_.U8();
        node.checkState = in_.U8();
        node.checkType = in_.U8();
        if (version_ == 2) in_.Skip(4);  // reserved
        return childCount;
    }

    void ReadUserData(RegisterNode& node, std::uint32_t size) {
        const std::size_t start = in_.Position();
        const std::uint64_t end = start + static_cast<std::uint64_t>(size);
        // The values never reach beyond their chunk. Running out where the file ends is a read
        // error; running into bytes that follow the chunk means the chunk holds a wrong value.
        const bool fileEndsThere = end >= in_.Size();
        ByteReader payload(data_ + start, fileEndsThere ? in_.Remaining() : size,
                           fileEndsThere ? kStreamReadError : kInvalidPropertyValue);
        ReadDescriptorFields(node, payload);
        if (node.descriptor.Tag == u"CAL" && onCalibrationNode_) onCalibrationNode_();
        in_.Skip(size);
    }

    RegisterMap& map_;
    const unsigned char* data_;
    ByteReader in_;
    const CalibrationNodeSeen& onCalibrationNode_;
    std::uint16_t version_ = 0;
    std::vector<OpenNode> open_;
};

void BeginChunk(std::string& out, ChunkType type) {
    AppendU32(out, static_cast<std::uint32_t>(type));
    AppendU32(out, 0);  // size, set by EndChunk
}

void EndChunk(std::string& out, std::size_t start) {
    PatchU32(out, start + 4, static_cast<std::uint32_t>(out.size() - start - kChunkHeaderSize));
}

void AppendBaseRecord(std::string& out, const RegisterNode& node) {
    AppendU32(out, static_cast<std::uint32_t>(node.children.size()));
    AppendU32(out, node.nodeHeight);
    AppendU16(out, node.states & kWrittenStatesMask);
    AppendU8(out, node.align);
    AppendU8(out, node.checkState);
    AppendU8(out, node.checkType);
    AppendU32(out, 0);  // reserved
}

void AppendCaption(std::string& out, const RegisterNode& node) {
    const std::u16string& caption = node.descriptor.Name;
    if (caption.empty()) return;
    AppendU32(out, kChunkCaption);
    AppendU32(out, static_cast<std::uint32_t>(2 * caption.size()));
    AppendUnits(out, caption);
}

// Writes a node chunk with its subtree, with an explicit stack for the same reason as the reader.
void AppendNodeTree(std::string& out, RegisterNode& root) {
    struct PendingNode {
        RegisterNode* node;
        std::size_t nodeStart;
        std::size_t baseStart;
        std::size_t nextChild;
    };
    std::vector<PendingNode> pending;
    auto begin = [&](RegisterNode& node) {
        node.states |= kStateInitialized;
        const std::size_t nodeStart = out.size();
        BeginChunk(out, kChunkNode);
        const std::size_t baseStart = out.size();
        BeginChunk(out, kChunkBase);
        AppendBaseRecord(out, node);
        pending.push_back({&node, nodeStart, baseStart, 0});
    };
    begin(root);
    while (!pending.empty()) {
        PendingNode& top = pending.back();
        if (top.nextChild < top.node->children.size()) {
            begin(*top.node->children[top.nextChild++]);
            continue;
        }
        const PendingNode done = top;
        pending.pop_back();
        EndChunk(out, done.baseStart);
        const std::size_t userDataStart = out.size();
        BeginChunk(out, kChunkUserData);
        VTSaveNode(*done.node, out);
        EndChunk(out, userDataStart);
        AppendCaption(out, *done.node);
        EndChunk(out, done.nodeStart);
    }
}

}  // namespace

void ReadMapBytes(RegisterMap& map, std::string_view bytes, const CalibrationNodeSeen& onCalibrationNode) {
    MapReader(map, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), onCalibrationNode).Read();
}

void ReadMapStream(RegisterMap& map, std::istream& stream, const CalibrationNodeSeen& onCalibrationNode) {
    map.Clear();
    std::ostringstream whole;
    if (stream.peek() != std::istream::traits_type::eof()) whole << stream.rdbuf();
    if (stream.bad()) throw MapLoadError(kStreamReadError);
    ReadMapBytes(map, whole.view(), onCalibrationNode);
}

void SaveRegisterMap(std::ostream& stream, RegisterMap& map, RegisterNode* single) {
    std::string out;
    for (std::uint16_t unit : kHeaderUnits) AppendU16(out, unit);
    AppendU32(out, single ? 1 : static_cast<std::uint32_t>(map.TopLevel().size()));
    if (single) {
        AppendNodeTree(out, *single);
    } else {
        for (const auto& node : map.TopLevel()) AppendNodeTree(out, *node);
    }
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::size_t VTLoadNode(RegisterNode& node, const unsigned char* data, std::size_t size) {
    ByteReader payload(data, size, kStreamReadError);
    ReadDescriptorFields(node, payload);
    return payload.Position();
}

void VTSaveNode(const RegisterNode& node, std::string& out) {
    for (int field = 0; field < RegisterDescriptor::kFieldCount; ++field)
        AppendTaggedText(out, node.descriptor.Field(field));
}

}  // namespace kvb
