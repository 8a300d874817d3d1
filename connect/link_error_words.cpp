#include "connect/link_error_words.h"

#include <algorithm>

#include "serial/device_group.h"

namespace kvb {

namespace {

// What a mark at the start of `rest` stands for, and its length; 0 when none starts there.
std::size_t FillMark(std::string_view rest, const LinkError& error, std::string& out) {
    if (rest.starts_with("{subject}")) {
        out += error.subject;
        return 9;
    }
    if (rest.starts_with("{system}")) {
        out += error.systemText;
        return 8;
    }
    if (rest.starts_with("{group}")) {
        out += DeviceGroup(error.subject);
        return 7;
    }
    return 0;
}

}  // namespace

std::string WordLinkError(const LinkError& error, std::span<const LinkErrorSentence> sentences) {
    const auto entry = std::find_if(sentences.begin(), sentences.end(),
                                    [&](const LinkErrorSentence& s) { return s.kind == error.kind; });
    if (entry == sentences.end()) return {};
    // One pass over the sentence only: a mark within what is filled in (a typed port text) stays.
    std::string text;
    const std::string_view sentence = entry->sentence;
    for (std::size_t at = 0; at < sentence.size();) {
        const std::size_t mark = FillMark(sentence.substr(at), error, text);
        if (mark == 0) text += sentence[at++];
        at += mark;
    }
    return text;
}

}  // namespace kvb
