#pragma once
// One text of a map file's user-data chunk: a tag byte, a length and the characters.
//   6: 8-bit byte count, Windows-1250 bytes     12: 32-bit byte count, Windows-1250 bytes
//  18: 32-bit unit count, UTF-16LE units         20: 32-bit byte count, UTF-8 bytes
#include <string>
#include <string_view>

#include "regmap/map_bytes.h"

namespace kvb {

// Throws MapLoadError("Invalid property value") for another tag byte, or the reader's shortage
// message when the text runs past its bytes. A tag-20 text that is not well-formed UTF-8 reads as
// the empty text; a 4-byte sequence becomes a surrogate pair, so standard UTF-8 reads too.
std::u16string ReadTaggedText(ByteReader& in);

// The shortest of the forms: ASCII in tags 6 or 12, UTF-8 in tag 20, UTF-16 in tag 18.
void AppendTaggedText(std::string& out, std::u16string_view text);

}  // namespace kvb
