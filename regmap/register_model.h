#pragma once
// The register tree of one device type: plain data nodes, each carrying the eight descriptor texts,
// and the rules derived from those texts (codes, options, name search).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvb {

struct RegisterDescriptor {
    static constexpr int kFieldCount = 8;

    std::u16string Name;
    std::u16string Description;
    std::u16string Address;
    std::u16string DataType;
    std::u16string Count;
    std::u16string Access;
    std::u16string Value;
    std::u16string Tag;

    // Fields by their index in the map file: 0 Name ... 7 Tag.
    std::u16string& Field(int index);
    const std::u16string& Field(int index) const;

    bool operator==(const RegisterDescriptor&) const = default;
};

// Bits of RegisterNode::states, as stored in map files.
enum NodeStateBits : std::uint16_t {
    kStateInitialized = 0x0001,
    kStateDisabled = 0x0008,
    kStateExpanded = 0x0020,
    kStateHasChildren = 0x0040,
    kStateVisible = 0x0080,
    kStateSelected = 0x0100,
    kStateMultiline = 0x1000,
};

enum CheckType : std::uint8_t {
    kCheckNone = 0,
    kCheckTriState = 1,
    kCheckBox = 2,
    kCheckRadio = 3,
    kCheckButton = 4,
};

enum CheckState : std::uint8_t {
    csUncheckedNormal = 0,
    csUncheckedPressed = 1,
    csCheckedNormal = 2,
    csCheckedPressed = 3,
    csMixedNormal = 4,
    csMixedPressed = 5,
};

enum DataTypeCode : int {
    kTypeNone = 0,
    kTypeWord = 4,
    kTypeInt = 5,
    kTypeReal = 6,
    kTypeText = 7,
    kTypeHex = 10,
    kTypePrec = 11,
};

enum AccessCode : int {
    kAccessNoNode = -1,
    kAccessGroup = 0,
    kAccessRO = 1,
    kAccessRW = 16,
};

struct RegisterNode {
    RegisterNode() = default;
    RegisterNode(const RegisterNode&) = delete;
    RegisterNode& operator=(const RegisterNode&) = delete;
    // Releases the subtree without recursion: maps may nest very deep.
    ~RegisterNode();

    RegisterDescriptor descriptor;
    std::uint16_t states = 0;
    std::uint8_t checkType = kCheckNone;
    std::uint8_t checkState = csUncheckedNormal;
    std::uint16_t nodeHeight = 18;
    std::uint8_t align = 0;

    std::vector<std::unique_ptr<RegisterNode>> children;
    RegisterNode* parent = nullptr;  // none for a top-level node
    std::size_t row = 0;             // index among its siblings

    bool HasState(std::uint16_t bits) const { return (states & bits) == bits; }
};

// The ordered top-level nodes of the current device type.
class RegisterMap {
public:
    RegisterMap() = default;
    RegisterMap(const RegisterMap&) = delete;
    RegisterMap& operator=(const RegisterMap&) = delete;
    ~RegisterMap();

    const std::vector<std::unique_ptr<RegisterNode>>& TopLevel() const { return topLevel_; }
    bool Empty() const { return topLevel_.empty(); }

    RegisterNode& AppendTopLevel();
    static RegisterNode& AppendChild(RegisterNode& parent);
    void Clear();

    // Siblings: within the parent's children, or among the top-level nodes.
    RegisterNode* NextSibling(const RegisterNode& node) const;
    // The first child, found through the has-children flag as the group reads and options expect.
    static RegisterNode* FirstChild(const RegisterNode& node);
    // Pre-order: a node, its children (through FirstChild), then its next sibling.
    RegisterNode* NextPreOrder(const RegisterNode& node) const;
    RegisterNode* First() const { return topLevel_.empty() ? nullptr : topLevel_.front().get(); }

    // Calls `visit` on every node in pre-order of the stored children (flags not consulted).
    template <typename Visit>
    void ForEachNode(Visit&& visit) const;

    std::size_t NodeCount() const;

private:
    std::vector<std::unique_ptr<RegisterNode>> topLevel_;
};

int DataTypeCodeOf(std::u16string_view dataType);
int AccessCodeOf(std::u16string_view access);
int NodeAccess(const RegisterNode* node);
bool NodeHasAccess(const RegisterNode* node, int code);
const std::u16string& NodeName(const RegisterNode& node);
RegisterNode* FindNodeByName(const RegisterMap& map, std::u16string_view name);

// Checks exactly the "BIT" options whose Value equals `value`.
void SyncOptionChecks(const RegisterMap& map, RegisterNode& reg, std::int32_t value);

// Applies a checked byte option to its register (two levels up). Throws ConversionError;
// the register's Value is unchanged then.
void MergeByteOption(RegisterNode& byteOption);

template <typename Visit>
void RegisterMap::ForEachNode(Visit&& visit) const {
    std::vector<RegisterNode*> pending;
    for (auto it = topLevel_.rbegin(); it != topLevel_.rend(); ++it) pending.push_back(it->get());
    while (!pending.empty()) {
        RegisterNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(it->get());
    }
}

}  // namespace kvb
