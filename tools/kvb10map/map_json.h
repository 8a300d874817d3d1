#pragma once
// A register map as JSON: {"version": 2, "nodes": [...]}. Each node holds the eight descriptor
// texts under their names, "checkType", "checkState", "states", "nodeHeight", "align" and
// "children".
#include <stdexcept>
#include <string>
#include <string_view>

#include "regmap/register_model.h"

namespace kvb {

// A JSON text that is not a map; the message says where (line and column, or the node's path).
class MapJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The descriptor's texts in field order.
inline constexpr const char* kJsonFieldNames[RegisterDescriptor::kFieldCount] = {
    "Name", "Description", "Address", "DataType", "Count", "Access", "Value", "Tag"};

// Every key of every node, two-space indented, UTF-8. A lone surrogate becomes U+FFFD, since
// JSON cannot carry it.
std::string MapToJson(const RegisterMap& map);

// Fills the empty `map`. Omitted texts are empty; omitted numbers are 0, except "states"
// (initialized and visible, plus has-children for a node with children) and "nodeHeight" (18).
void MapFromJson(std::string_view json, RegisterMap& map);

}  // namespace kvb
