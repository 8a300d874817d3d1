#pragma once
// A node's place in its map as rows from the top level down: it names the same node in a copy of
// the map, so two threads can speak of one register without sharing the nodes.
#include <cstdint>
#include <optional>
#include <vector>

#include "regmap/register_model.h"

namespace kvb {

using NodePath = std::vector<std::uint32_t>;

NodePath PathOf(const RegisterNode& node);
// The path of `node`, none for no node.
std::optional<NodePath> PathOrNone(const RegisterNode* node);
// The path of the node that holds `desc`; none when no node of the map does.
std::optional<NodePath> PathOfDescriptor(const RegisterMap& map, const RegisterDescriptor* desc);
// The node at `path`; none when the map has no such node.
RegisterNode* NodeAtPath(const RegisterMap& map, const NodePath& path);

// The check marks of a node's options (its children), in order, and setting them back.
std::vector<std::uint8_t> OptionChecksOf(const RegisterNode& node);
void SetOptionChecks(RegisterNode& node, const std::vector<std::uint8_t>& checks);

// Copies every node of `from` into `to`, which is emptied first; rows and parents as in `from`.
void CopyRegisterMap(const RegisterMap& from, RegisterMap& to);

}  // namespace kvb
