#include <nlohmann/json.hpp>

#include <cstring>
#include <limits>
#include <vector>

#include "regmap/text_codec.h"
#include "tools/kvb10map/map_json.h"

namespace kvb {
namespace {

using Json = nlohmann::json;

// Far beyond any real map; refused before the document is built.
constexpr int kMaxNodeNesting = 10000;
constexpr int kMaxJsonDepth = 2 * kMaxNodeNesting + 1;

constexpr std::uint16_t kDefaultHeight = 18;

// "nodes[0].children[3]", from the node's place in the tree.
std::string PathOf(const RegisterNode& node) {
    std::vector<std::size_t> rows;
    for (const RegisterNode* at = &node; at != nullptr; at = at->parent) rows.push_back(at->row);
    std::string path = "nodes";
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row != rows.rbegin()) path += ".children";
        path += '[' + std::to_string(*row) + ']';
    }
    return path;
}

[[noreturn]] void Fail(const RegisterNode& node, const std::string& what) {
    throw MapJsonError(PathOf(node) + ": " + what);
}

template <typename Number>
Number NumberOf(const RegisterNode& node, const std::string& key, const Json& value) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<Number>::max())
        Fail(node, '"' + key + "\" must be a whole number from 0 to " +
                       std::to_string(std::numeric_limits<Number>::max()));
    return static_cast<Number>(value.get<std::uint64_t>());
}

int FieldIndex(const std::string& key) {
    for (int field = 0; field < RegisterDescriptor::kFieldCount; ++field)
        if (key == kJsonFieldNames[field]) return field;
    return -1;
}

// Fills `node` from `object`; returns its "children" array, or none.
const Json* FillNode(RegisterNode& node, const Json& object) {
    if (!object.is_object()) Fail(node, "a node must be an object");
    const Json* children = nullptr;
    bool statesGiven = false;
    node.nodeHeight = kDefaultHeight;
    for (const auto& [key, value] : object.items()) {
        if (const int field = FieldIndex(key); field >= 0) {
            if (!value.is_string()) Fail(node, '"' + key + "\" must be a text");
            // The parser has already checked that the text is UTF-8.
            Utf8ToUtf16(value.get_ref<const std::string&>(), node.descriptor.Field(field));
        } else if (key == "checkType") {
            node.checkType = NumberOf<std::uint8_t>(node, key, value);
        } else if (key == "checkState") {
            node.checkState = NumberOf<std::uint8_t>(node, key, value);
        } else if (key == "states") {
            node.states = NumberOf<std::uint16_t>(node, key, value);
            statesGiven = true;
        } else if (key == "nodeHeight") {
            node.nodeHeight = NumberOf<std::uint16_t>(node, key, value);
        } else if (key == "align") {
            node.align = NumberOf<std::uint8_t>(node, key, value);
        } else if (key == "children") {
            if (!value.is_array()) Fail(node, "\"children\" must be an array");
            children = &value;
        } else {
            Fail(node, "unknown key \"" + key + '"');
        }
    }
    if (!statesGiven) {
        node.states = kStateInitialized | kStateVisible;
        if (children != nullptr && !children->empty()) node.states |= kStateHasChildren;
    }
    return children;
}

Json Parse(std::string_view text) {
    const Json::parser_callback_t depthGuard = [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth)
            throw MapJsonError("nodes nested deeper than " + std::to_string(kMaxNodeNesting) + " levels");
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), depthGuard);
    } catch (const Json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without the prefix.
        const char* message = error.what();
        const char* rest = std::strstr(message, "] ");
        throw MapJsonError(rest != nullptr ? rest + 2 : message);
    }
}

}  // namespace

void MapFromJson(std::string_view json, RegisterMap& map) {
    const Json document = Parse(json);
    if (!document.is_object()) throw MapJsonError("the map must be an object with \"version\" and \"nodes\"");
    const Json* topLevel = nullptr;
    for (const auto& [key, value] : document.items()) {
        if (key == "version") {
            if (value != 2) throw MapJsonError("\"version\" must be 2");
        } else if (key == "nodes") {
            if (!value.is_array()) throw MapJsonError("\"nodes\" must be an array");
            topLevel = &value;
        } else {
            throw MapJsonError("unknown key \"" + key + '"');
        }
    }
    if (topLevel == nullptr) throw MapJsonError("\"nodes\" is missing");

    // Pending nodes with their objects: an explicit stack, as deep maps would overflow recursion.
    std::vector<std::pair<RegisterNode*, const Json*>> pending;
    for (const Json& object : *topLevel) pending.emplace_back(&map.AppendTopLevel(), &object);
    while (!pending.empty()) {
        const auto [node, object] = pending.back();
        pending.pop_back();
        if (const Json* children = FillNode(*node, *object))
            for (const Json& child : *children) pending.emplace_back(&RegisterMap::AppendChild(*node), &child);
    }
}

}  // namespace kvb
