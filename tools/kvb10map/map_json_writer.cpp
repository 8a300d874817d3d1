#include <algorithm>
#include <cstdio>
#include <vector>

#include "regmap/text_codec.h"
#include "tools/kvb10map/map_json.h"

namespace kvb {
namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

std::u16string WithoutLoneSurrogates(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (IsHighSurrogate(out[i]) && i + 1 < out.size() && IsLowSurrogate(out[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(out[i]) || IsLowSurrogate(out[i])) {
            out[i] = u'\uFFFD';
        }
    }
    return out;
}

void AppendJsonText(std::string& out, std::u16string_view text) {
    out += '"';
    // Quotes, backslashes and control characters never occur inside a multi-byte sequence.
    for (const char c : Utf16ToUtf8(WithoutLoneSurrogates(text))) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Opens the node's object and leaves its "children" array open.
void AppendNodeHead(std::string& out, const RegisterNode& node, const std::string& keyIndent) {
    for (int field = 0; field < RegisterDescriptor::kFieldCount; ++field) {
        out += keyIndent + '"' + kJsonFieldNames[field] + "\": ";
        AppendJsonText(out, node.descriptor.Field(field));
        out += ",\n";
    }
    const std::pair<const char*, unsigned> numbers[] = {
        {"checkType", node.checkType}, {"checkState", node.checkState}, {"states", node.states},
        {"nodeHeight", node.nodeHeight}, {"align", node.align}};
    for (const auto& [key, value] : numbers) out += keyIndent + '"' + key + "\": " + std::to_string(value) + ",\n";
    out += keyIndent + "\"children\": [";
}

constexpr std::size_t kMaxIndentLevel = 16;

// The indentation of the items of level `level` (1 for the top-level nodes).
std::size_t IndentOf(std::size_t level) { return 4 * std::min(level, kMaxIndentLevel); }

}  // namespace

std::string MapToJson(const RegisterMap& map) {
    // One open array per level, walked with an explicit stack: maps may nest very deep. The
    // items of a level are indented by IndentOf, their keys by 2 more.
    struct Level {
        const std::vector<std::unique_ptr<RegisterNode>>* nodes;
        std::size_t next;
    };
    std::string out = "{\n  \"version\": 2,\n  \"nodes\": [";
    std::vector<Level> levels{{&map.TopLevel(), 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        const std::size_t indent = IndentOf(levels.size());
        if (level.next == level.nodes->size()) {
            // The array closes under its key, which its parent's indentation + 2 places.
            if (!level.nodes->empty()) out += '\n' + std::string(IndentOf(levels.size() - 1) + 2, ' ');
            out += ']';
            levels.pop_back();
            if (!levels.empty()) out += '\n' + std::string(IndentOf(levels.size()), ' ') + '}';
            continue;
        }
        out += level.next == 0 ? "\n" : ",\n";
        const RegisterNode& node = *(*level.nodes)[level.next++];
        out += std::string(indent, ' ') + "{\n";
        AppendNodeHead(out, node, std::string(indent + 2, ' '));
        levels.push_back({&node.children, 0});
    }
    out += "\n}\n";
    return out;
}

}  // namespace kvb
