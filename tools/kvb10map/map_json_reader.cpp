#include <nlohmann/json.hpp>

#include <algorithm>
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

// "parse error at line 3, column 5: ..." without the exception's "[json.exception...] " prefix.
std::string WithoutPrefix(const char* message) {
    const char* rest = std::strstr(message, "] ");
    return rest != nullptr ? rest + 2 : message;
}

// Line and column (both from 1) of the character before byte `position`, as the parser counts.
std::string PlaceOf(std::string_view text, std::size_t position) {
    const std::string_view before = text.substr(0, std::min(position, text.size()));
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    return "line " + std::to_string(line) + ", column " + std::to_string(before.size() - lineStart);
}

// A first pass over the text that builds nothing: it finds every error, with its place, before
// the document is built. (The parser's callback would do the nesting check while building, but
// it scans a container's whole contents at the end of each of its values: quadratic.)
class CheckingSax : public nlohmann::json_sax<Json> {
public:
    explicit CheckingSax(std::string_view text) : text_(text) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return Deeper(); }
    bool end_object() override { return Shallower(); }
    bool start_array(std::size_t) override { return Deeper(); }
    bool end_array() override { return Shallower(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        // Syntax errors name their place; a number too large for a double does not.
        error_ = WithoutPrefix(error.what());
        if (dynamic_cast<const Json::parse_error*>(&error) == nullptr)
            error_ = "parse error at " + PlaceOf(text_, position) + ": " + error_;
        return false;
    }

    const std::string& Error() const { return error_; }

private:
    bool Deeper() {
        if (++depth_ <= kMaxJsonDepth) return true;
        error_ = "nodes nested deeper than " + std::to_string(kMaxNodeNesting) + " levels";
        return false;
    }
    bool Shallower() {
        --depth_;
        return true;
    }

    std::string_view text_;
    int depth_ = 0;
    std::string error_;
};

Json Parse(std::string_view text) {
    CheckingSax check(text);
    if (!Json::sax_parse(text.begin(), text.end(), &check)) throw MapJsonError(check.Error());
    return Json::parse(text.begin(), text.end());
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
