/*
 * Builds map file bytes by hand, so the reader tests need nothing from the writer. Hex turns
 * spaced hex text into raw bytes, U16 and U32 write little-endian integers, and Chunk puts a type
 * and a length in front of a body. FileHeader, the base records, T6 and Fields supply the pieces
 * that Leaf wraps into node chunks. SaveToBytes runs SaveRegisterMap into a string so its output
 * can be compared with these bytes.
 */
#pragma once
// Hand-assembled map file bytes for the reader tests, independent of the writer.
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "regmap/map_file.h"

namespace kvb::test {

// "45 20 56" -> the three bytes.
inline std::string Hex(std::string_view text) {
    std::string out;
    // Holds the first digit of a pair until the second arrives, or -1 when no digit is pending.
    int high = -1;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        // Spaces and any other non-hex character are skipped, so "4 5" still gives 0x45, and a
        // lone trailing digit is dropped.
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            out += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    return out;
}

// Low byte first: U16(0x1234) gives the bytes 34 12.
inline std::string U16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// The low half goes first, so U32(1) gives 01 00 00 00.
inline std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// The file header; version 2 carries the top-level count.
inline std::string FileHeader(std::uint16_t version, std::uint32_t count = 0) {
    std::string out = U16(0x2045) + U16(0x0056) + U16(0x0054) + U16(version) + U16(0x0020) + U16(0x2046);
    // Other versions stop at the twelve header bytes with no count.
    if (version == 2) out += U32(count);
    return out;
}

inline std::string Chunk(std::int32_t type, const std::string& body) {
    // The length is the body's byte count: Chunk(1, "ab") gives 01 00 00 00 02 00 00 00 followed
    // by 'a' 'b'.
    return U32(static_cast<std::uint32_t>(type)) + U32(static_cast<std::uint32_t>(body.size())) + body;
}
inline std::string NodeChunk(const std::string& body) { return Chunk(1, body); }

inline std::string BaseRecord2(std::uint32_t children, std::uint16_t states, std::uint8_t checkType = 0,
                               std::uint8_t checkState = 0, std::uint32_t height = 18, std::uint8_t align = 0) {
    // 17 bytes: children, height, a two-byte states, then align, checkState and checkType in that
    // order, which reverses the parameter order, then four zero bytes.
    return U32(children) + U32(height) + U16(states) + std::string{static_cast<char>(align),
                                                                  static_cast<char>(checkState),
                                                                  static_cast<char>(checkType)} + U32(0);
}
inline std::string BaseRecord1(std::uint32_t children, std::uint8_t states, std::uint8_t checkType = 0,
                               std::uint8_t checkState = 0, std::uint32_t height = 18) {
    // 12 bytes: states takes one byte here, followed by a zero byte, then checkState and
    // checkType.
    return U32(children) + U32(height) + std::string{static_cast<char>(states), 0, static_cast<char>(checkState),
                                                     static_cast<char>(checkType)};
}

// Tag 6: a short ASCII text.
inline std::string T6(std::string_view ascii) { return std::string{6, static_cast<char>(ascii.size())} + std::string(ascii); }
inline const std::string kEmptyText = Hex("12 00 00 00 00");

// The eight fields, Name first; the rest empty when not given.
inline std::string Fields(std::initializer_list<std::string> given) {
    std::string out;
    int count = 0;
    // The comma operator appends and counts in one statement; any number of fields is accepted.
    for (const std::string& field : given) out += field, ++count;
    // Pads with kEmptyText up to eight fields; given eight or more, nothing is added.
    for (; count < 8; ++count) out += kEmptyText;
    return out;
}

// A leaf node of version 2 with the given fields.
inline std::string Leaf(const std::string& fields, std::uint16_t states = 0x81) {
    // A childless base record (chunk type 2) followed by the fields (chunk type 4), both inside
    // one node chunk.
    return NodeChunk(Chunk(2, BaseRecord2(0, states)) + Chunk(4, fields));
}

// The 190-byte example: group G holding register R (WORD, address 1, count 1, RO).
inline const std::string kWorkedExample = Hex(
    "45 20 56 00 54 00 02 00 20 00 46 20"
    "01 00 00 00"
    "01 00 00 00 A6 00 00 00"
    "02 00 00 00 66 00 00 00"
    "01 00 00 00 12 00 00 00 C1 00 00 00 00 00 00 00 00"
    "01 00 00 00 4D 00 00 00"
    "02 00 00 00 11 00 00 00"
    "00 00 00 00 12 00 00 00 81 00 00 00 00 00 00 00 00"
    "04 00 00 00 22 00 00 00"
    "06 01 52  12 00 00 00 00  06 01 31  06 04 57 4F 52 44  06 01 31  06 02 52 4F  12 00 00 00 00  12 00 00 00 00"
    "03 00 00 00 02 00 00 00 52 00"
    "04 00 00 00 26 00 00 00"
    "06 01 47  12 00 00 00 00 12 00 00 00 00 12 00 00 00 00 12 00 00 00 00 12 00 00 00 00 12 00 00 00 00 12 00 00 00 00"
    "03 00 00 00 02 00 00 00 47 00");

inline std::string SaveToBytes(RegisterMap& map, RegisterNode* single = nullptr) {
    std::ostringstream out;
    // single is passed straight through; nullptr is the default.
    SaveRegisterMap(out, map, single);
    return out.str();
}

}  // namespace kvb::test
