#pragma once
// Little-endian bytes of map files: a bounded reader over bytes in memory and appenders for the
// writer. Every read checks its bounds, so no input can make the reader look outside its bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "regmap/errors.h"

namespace kvb {

class ByteReader {
public:
    // `shortage` is the message thrown when a read needs more bytes than are left.
    ByteReader(const unsigned char* data, std::size_t size, const char* shortage)
        : data_(data), size_(size), shortage_(shortage) {}

    std::size_t Position() const { return pos_; }
    std::size_t Size() const { return size_; }
    std::size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }

    // Moves to `pos`, which must not lie beyond the end.
    void Seek(std::size_t pos) {
        if (pos > size_) throw MapLoadError(shortage_);
        pos_ = pos;
    }
    void Skip(std::uint64_t count) {
        Require(count);
        pos_ += static_cast<std::size_t>(count);
    }

    // The next `count` bytes, consumed.
    const unsigned char* Take(std::uint64_t count) {
        Require(count);
        const unsigned char* at = data_ + pos_;
        pos_ += static_cast<std::size_t>(count);
        return at;
    }

    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16() {
        const unsigned char* b = Take(2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t U32() {
        const unsigned char* b = Take(4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

private:
    void Require(std::uint64_t count) const {
        if (count > Remaining()) throw MapLoadError(shortage_);
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    const char* shortage_;
};

inline void AppendU8(std::string& out, std::uint8_t value) { out += static_cast<char>(value); }
inline void AppendU16(std::string& out, std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.append(bytes, 2);
}
inline void AppendU32(std::string& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    out.append(bytes, 4);
}
// UTF-16LE units, two bytes each.
inline void AppendUnits(std::string& out, std::u16string_view units) {
    std::size_t at = out.size();
    out.resize(at + 2 * units.size());
    for (char16_t unit : units) {
        out[at++] = static_cast<char>(unit & 0xFF);
        out[at++] = static_cast<char>(unit >> 8);
    }
}
inline void PatchU32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace kvb
