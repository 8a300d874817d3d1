/*
 * Converts between nodes and their row paths, and copies whole maps. PathOf walks up through
 * parents and NodeAtPath walks down by rows, while CopyRegisterMap keeps the child order, so a
 * path taken in one map finds the matching node in the copy.
 */
#include "regmap/node_path.h"

#include <algorithm>
#include <utility>

namespace kvb {

// The rows are collected from the node upward, then reversed so the top-level row comes first: a
// node at row 2 under top-level row 0 gives {0, 2}.
NodePath PathOf(const RegisterNode& node) {
    NodePath path;
    for (const RegisterNode* at = &node; at != nullptr; at = at->parent) path.push_back(static_cast<std::uint32_t>(at->row));
    std::reverse(path.begin(), path.end());
    return path;
}

std::optional<NodePath> PathOrNone(const RegisterNode* node) {
    return node != nullptr ? std::optional(PathOf(*node)) : std::nullopt;
}

std::optional<NodePath> PathOfDescriptor(const RegisterMap& map, const RegisterDescriptor* desc) {
    std::optional<NodePath> path;
    if (desc == nullptr) return path;
    map.ForEachNode([&](const RegisterNode& node) {
        // This matches by address, not by content, so an equal descriptor held in another map is
        // not found.
        if (&node.descriptor == desc) path = PathOf(node);
    });
    return path;
}

std::vector<std::uint8_t> OptionChecksOf(const RegisterNode& node) {
    std::vector<std::uint8_t> checks;
    checks.reserve(node.children.size());
    for (const auto& child : node.children) checks.push_back(child->checkState);
    return checks;
}

void SetOptionChecks(RegisterNode& node, const std::vector<std::uint8_t>& checks) {
    // The loop stops at the shorter of the two lists, so any extra checks or extra children are
    // left alone.
    for (std::size_t i = 0; i < checks.size() && i < node.children.size(); ++i) node.children[i]->checkState = checks[i];
}

RegisterNode* NodeAtPath(const RegisterMap& map, const NodePath& path) {
    const std::vector<std::unique_ptr<RegisterNode>>* level = &map.TopLevel();
    RegisterNode* node = nullptr;
    // An empty path leaves node null, so it names no node.
    for (const std::uint32_t row : path) {
        if (row >= level->size()) return nullptr;
        node = (*level)[row].get();
        level = &node->children;
    }
    return node;
}

namespace {

// Children are not copied here; the loop in CopyRegisterMap appends them.
void CopyNodeFields(const RegisterNode& from, RegisterNode& to) {
    to.descriptor = from.descriptor;
    to.states = from.states;
    to.checkType = from.checkType;
    to.checkState = from.checkState;
    to.nodeHeight = from.nodeHeight;
    to.align = from.align;
}

}  // namespace

void CopyRegisterMap(const RegisterMap& from, RegisterMap& to) {
    to.Clear();
    // A loop, not recursion: maps may nest very deep.
    std::vector<std::pair<const RegisterNode*, RegisterNode*>> pending;
    // The nodes are pushed in reverse, so popping takes them in their original order and copies
    // each subtree before the next sibling. Siblings are therefore appended in the same order as
    // in `from`.
    for (auto it = from.TopLevel().rbegin(); it != from.TopLevel().rend(); ++it) pending.emplace_back(it->get(), nullptr);
    while (!pending.empty()) {
        const auto [source, parent] = pending.back();
        pending.pop_back();
        RegisterNode& copy = parent != nullptr ? RegisterMap::AppendChild(*parent) : to.AppendTopLevel();
        CopyNodeFields(*source, copy);
        for (auto it = source->children.rbegin(); it != source->children.rend(); ++it)
            pending.emplace_back(it->get(), &copy);
    }
}

}  // namespace kvb
