#pragma once
// Conversions between the texts the tool meets: UTF-16 (the model), UTF-8 (files, terminal, Qt)
// and Windows-1250 (the 8-bit code page of the map files and the devices).
#include <cstdint>
#include <string>
#include <string_view>

namespace kvb {

// Each UTF-16 code unit on its own becomes 1 to 3 bytes (a lone surrogate too), as the map format wants.
std::string Utf16ToUtf8Units(std::u16string_view text);

// Proper UTF-8: surrogate pairs become one 4-byte sequence. For terminals, JSON and Qt.
std::string Utf16ToUtf8(std::u16string_view text);

// Decodes 1- to 4-byte sequences (4-byte ones into a surrogate pair). Returns false on a malformed
// sequence; `out` then holds what was decoded before it.
bool Utf8ToUtf16(std::string_view bytes, std::u16string& out);

// Lenient: a malformed sequence becomes U+FFFD. For command-line arguments and other outside text.
std::u16string Utf8ToUtf16Lenient(std::string_view bytes);

char16_t Cp1250ToUtf16(std::uint8_t byte);
std::u16string Cp1250ToUtf16(std::string_view bytes);

// The Windows-1250 byte of a character, or '?' when the code page has none.
std::uint8_t Utf16ToCp1250(char16_t unit);

}  // namespace kvb
