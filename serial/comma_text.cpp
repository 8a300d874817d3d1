#include "serial/port_names.h"

namespace kvb {
namespace {

// An empty entry is quoted too, so that a list of one empty entry does not come back as no list.
bool NeedsQuotes(std::string_view entry) {
    if (entry.empty()) return true;
    for (const char c : entry) {
        if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') return true;
    }
    return false;
}

}  // namespace

std::string JoinCommaText(const std::vector<std::string>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) text += ',';
        const std::string& entry = entries[i];
        if (!NeedsQuotes(entry)) {
            text += entry;
            continue;
        }
        text += '"';
        for (const char c : entry) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> SplitCommaText(std::string_view text) {
    std::vector<std::string> entries;
    if (text.empty()) return entries;
    std::size_t position = 0;
    for (;;) {
        std::string entry;
        if (position < text.size() && text[position] == '"') {
            ++position;
            while (position < text.size()) {
                const char c = text[position++];
                if (c != '"') {
                    entry += c;
                } else if (position < text.size() && text[position] == '"') {
                    entry += '"';
                    ++position;
                } else {
                    break;  // the closing quote; an unclosed one runs to the end
                }
            }
        }
        // Text between a closing quote and the next comma is kept, not dropped.
        const std::size_t comma = text.find(',', position);
        entry.append(text.substr(position, comma == std::string_view::npos ? std::string_view::npos : comma - position));
        entries.push_back(std::move(entry));
        if (comma == std::string_view::npos) break;
        position = comma + 1;
    }
    return entries;
}

}  // namespace kvb
