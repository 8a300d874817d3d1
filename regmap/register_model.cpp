/*
 * Holds the register tree and the rules read from its descriptor texts. RegisterMap owns the
 * top-level nodes and each RegisterNode owns its children, and every node keeps a parent pointer
 * and its row. Navigation comes in two kinds: NextPreOrder and the functions built on it follow a
 * child only when the node's has-children flag is set, while ForEachNode and NodeCount visit every
 * stored child. The type and access codes compare texts with ASCII letters upper-cased, and the
 * option helpers read and rewrite the Value texts of a register and its options.
 */
#include "regmap/register_model.h"

#include "regmap/number_text.h"

namespace kvb {
namespace {

// Upper-cases a to z only; accented letters stay as they are.
std::u16string UpperAsciiLetters(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

// The whole subtree is flattened into one work list, and each node's children are moved out before
// that node is destroyed. Each destructor then sees an empty vector, so the stack depth stays
// constant however deep the map nests.
void ReleaseIteratively(std::vector<std::unique_ptr<RegisterNode>>& nodes) {
    std::vector<std::unique_ptr<RegisterNode>> pending = std::move(nodes);
    nodes.clear();
    while (!pending.empty()) {
        std::unique_ptr<RegisterNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

}  // namespace

// Any index outside 0 to 7, negative ones included, also yields Tag, so a caller looping up to
// kFieldCount gets each field once.
std::u16string& RegisterDescriptor::Field(int index) {
    switch (index) {
        case 0: return Name;
        case 1: return Description;
        case 2: return Address;
        case 3: return DataType;
        case 4: return Count;
        case 5: return Access;
        case 6: return Value;
        default: return Tag;
    }
}

const std::u16string& RegisterDescriptor::Field(int index) const {
    return const_cast<RegisterDescriptor*>(this)->Field(index);
}

RegisterNode::~RegisterNode() { ReleaseIteratively(children); }

RegisterMap::~RegisterMap() { Clear(); }

RegisterNode& RegisterMap::AppendTopLevel() {
    auto node = std::make_unique<RegisterNode>();
    // Row is the size before the push, so it equals the node's index. NextSibling relies on this,
    // and nothing here reorders siblings afterwards.
    node->row = topLevel_.size();
    topLevel_.push_back(std::move(node));
    return *topLevel_.back();
}

RegisterNode& RegisterMap::AppendChild(RegisterNode& parent) {
    auto node = std::make_unique<RegisterNode>();
    node->parent = &parent;
    node->row = parent.children.size();
    parent.children.push_back(std::move(node));
    return *parent.children.back();
}

void RegisterMap::Clear() { ReleaseIteratively(topLevel_); }

RegisterNode* RegisterMap::NextSibling(const RegisterNode& node) const {
    // A null parent means a top-level node, so its siblings are looked up in topLevel_.
    const auto& siblings = node.parent ? node.parent->children : topLevel_;
    const std::size_t next = node.row + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

RegisterNode* RegisterMap::FirstChild(const RegisterNode& node) {
    // A node whose has-children flag is clear counts as a leaf here even if it stores children, so
    // NextPreOrder and FindNodeByName skip them.
    if (!node.HasState(kStateHasChildren) || node.children.empty()) return nullptr;
    return node.children.front().get();
}

RegisterNode* RegisterMap::NextPreOrder(const RegisterNode& node) const {
    if (RegisterNode* child = FirstChild(node)) return child;
    // This climbs until some ancestor has a next sibling. For example, after the last child of the
    // last child of top-level node 0, the walk goes on to top-level node 1, or ends with null.
    for (const RegisterNode* at = &node; at != nullptr; at = at->parent)
        if (RegisterNode* sibling = NextSibling(*at)) return sibling;
    return nullptr;
}

std::size_t RegisterMap::NodeCount() const {
    std::size_t count = 0;
    // ForEachNode ignores the has-children flag, so this count can exceed the number of nodes that
    // First and NextPreOrder reach.
    ForEachNode([&count](const RegisterNode&) { ++count; });
    return count;
}

int DataTypeCodeOf(std::u16string_view dataType) {
    // Only a to z are upper-cased, so "word" and "Word" both give kTypeWord. An empty or unknown
    // text gives kTypeNone.
    const std::u16string upper = UpperAsciiLetters(dataType);
    if (upper == u"WORD") return kTypeWord;
    if (upper == u"INT") return kTypeInt;
    if (upper == u"REAL") return kTypeReal;
    if (upper == u"TEXT") return kTypeText;
    if (upper == u"HEX") return kTypeHex;
    if (upper == u"PREC") return kTypePrec;
    return kTypeNone;
}

int AccessCodeOf(std::u16string_view access) {
    const std::u16string upper = UpperAsciiLetters(access);
    if (upper == u"RW") return kAccessRW;
    if (upper == u"RO") return kAccessRO;
    // Every text other than RW or RO, the empty text included, counts as a group.
    return kAccessGroup;
}

int NodeAccess(const RegisterNode* node) {
    return node ? AccessCodeOf(node->descriptor.Access) : kAccessNoNode;
}

bool NodeHasAccess(const RegisterNode* node, int code) {
    return node != nullptr && AccessCodeOf(node->descriptor.Access) == code;
}

const std::u16string& NodeName(const RegisterNode& node) { return node.descriptor.Name; }

RegisterNode* FindNodeByName(const RegisterMap& map, std::u16string_view name) {
    // The match is exact and case-sensitive. The first node in flag-guided pre-order wins when
    // names repeat.
    for (RegisterNode* node = map.First(); node != nullptr; node = map.NextPreOrder(*node))
        if (node->descriptor.Name == name) return node;
    return nullptr;
}

void SyncOptionChecks(const RegisterMap& map, RegisterNode& reg, std::int32_t value) {
    for (RegisterNode* node = RegisterMap::FirstChild(reg);
         node != nullptr && node->descriptor.DataType == u"BIT"; node = map.NextPreOrder(*node)) {
        node->checkState = ParseIntegerText(node->descriptor.Value) == value ? csCheckedNormal : csUncheckedNormal;
    }
}

void MergeByteOption(RegisterNode& byteOption) {
    if (byteOption.parent == nullptr || byteOption.parent->parent == nullptr) return;
    RegisterNode& reg = *byteOption.parent->parent;
    const std::int32_t current = ParseIntegerText(reg.descriptor.Value);
    const std::int32_t chosen = ParseIntegerText(byteOption.descriptor.Value);
    // A chosen value below 256 replaces the low byte and keeps the high byte. For example, current
    // 0x1234 with chosen 0x56 gives 0x1256, while chosen 0x0300 keeps the low byte and gives
    // 0x0334. Both values are parsed before Value is written.
    const std::int32_t result = chosen < 256 ? (chosen | (current & 0xFF00)) : (chosen | (current & 0x00FF));
    reg.descriptor.Value = HexValueText(static_cast<std::uint32_t>(result), 4);
}

}  // namespace kvb
