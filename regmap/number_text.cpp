/*
 * Reads and writes numbers as UTF-16 texts. Integers are parsed by a digit loop with its own
 * 32-bit range check, and reals by rewriting the text as ASCII for from_chars. FormatReal rounds a
 * fixed expansion by hand and prints it with a decimal comma. Parse failures throw ConversionError
 * with a message built by FormatMessage.
 */
#include "regmap/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "regmap/errors.h"
#include "regmap/text_codec.h"

namespace kvb {
namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

// Only leading blanks are skipped, so a trailing blank fails as a non-digit. On failure `value` is
// left unchanged.
bool TryParseIntegerText(std::u16string_view text, std::int32_t& value) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == u' ') ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && (text[pos] == u'$' || text[pos] == u'x' || text[pos] == u'X')) {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
        base = 16;
        pos += 2;
    }
    // An empty text, or a sign or prefix with no digits after it, fails.
    if (pos == text.size()) return false;
    // The negative limit is one larger so that INT32_MIN fits: "-$80000000" gives -2147483648,
    // while "$80000000" exceeds 2147483647 and fails. Checking after each digit keeps the
    // magnitude small.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigit(text[pos]);
        if (digit < 0 || digit >= base) return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::int32_t ParseIntegerText(std::u16string_view text) {
    std::int32_t value = 0;
    if (!TryParseIntegerText(text, value))
        throw ConversionError(FormatMessage("'%s' is not a valid integer value", text));
    return value;
}

double ParseRealText(std::u16string_view text) {
    auto fail = [&]() -> double {
        throw ConversionError(FormatMessage("'%s' is not a valid floating point value", text));
    };
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;

    // Rewrite as ASCII with '.' so that from_chars reads it whatever the C locale says.
    std::string ascii;
    std::size_t pos = begin;
    if (pos < end && (text[pos] == u'+' || text[pos] == u'-')) {
        // A plus sign is dropped, since from_chars does not accept one.
        if (text[pos] == u'-') ascii += '-';
        ++pos;
    }
    bool digits = false;
    while (pos < end && text[pos] >= u'0' && text[pos] <= u'9') ascii += static_cast<char>(text[pos++]), digits = true;
    // Only ',' starts a fraction; a '.' is left over and fails the end check. For example "1,5e3"
    // becomes "1.5e3", which gives 1500, and ",5" passes because digits on either side count.
    if (pos < end && text[pos] == u',') {
        ascii += '.';
        ++pos;
        while (pos < end && text[pos] >= u'0' && text[pos] <= u'9') ascii += static_cast<char>(text[pos++]), digits = true;
    }
    if (!digits) return fail();
    if (pos < end && (text[pos] == u'e' || text[pos] == u'E')) {
        ascii += 'e';
        ++pos;
        if (pos < end && (text[pos] == u'+' || text[pos] == u'-')) ascii += static_cast<char>(text[pos++]);
        bool exponentDigits = false;
        while (pos < end && text[pos] >= u'0' && text[pos] <= u'9') ascii += static_cast<char>(text[pos++]), exponentDigits = true;
        if (!exponentDigits) return fail();
    }
    if (pos != end) return fail();
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // An exponent out of range makes from_chars report an error, so "1e999" fails as well.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return fail();
    return value;
}

std::u16string FormatReal(double value, int decimals) {
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
    // A negative count is treated as zero, which gives an integer with no ','.
    if (decimals < 0) decimals = 0;
    // The exact decimal expansion of the binary value, then rounded half away from zero. Sized by a
    // first pass: the largest doubles have 309 integer digits.
    const int precision = decimals + 60;
    const int needed = std::snprintf(nullptr, 0, "%.*f", precision, std::fabs(value));
    std::string digits(static_cast<std::size_t>(needed) + 1, '\0');
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(value),
                                       std::chars_format::fixed, precision);
    digits.resize(static_cast<std::size_t>(written.ptr - digits.data()));
    const std::size_t point = digits.find('.');
    std::string integer = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1);
    // The first dropped digit decides the rounding, so halves round away from zero, but the stored
    // binary value counts. 2.675 is stored slightly below, its digit at position 2 is 4, and it
    // prints "2,67".
    const bool roundUp = fraction[static_cast<std::size_t>(decimals)] >= '5';
    fraction.resize(static_cast<std::size_t>(decimals));
    std::string all = integer + fraction;
    if (roundUp) {
        std::size_t i = all.size();
        // The carry runs from right to left and may add a digit. With 9.996 and 2 decimals, "999"
        // becomes "1000", so integerDigits becomes 2 and the text is "10,00".
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                break;
            }
            if (i == 0) all.insert(all.begin(), '1');
        }
    }
    const std::size_t integerDigits = all.size() - static_cast<std::size_t>(decimals);
    std::u16string out;
    const bool zero = all.find_first_not_of('0') == std::string::npos;
    // A negative value that rounds to all zeros prints without '-': -0.001 with 2 decimals gives
    // "0,00".
    if (value < 0 && !zero) out += u'-';
    for (std::size_t i = 0; i < integerDigits; ++i) out += static_cast<char16_t>(all[i]);
    if (decimals > 0) {
        out += u',';
        for (std::size_t i = integerDigits; i < all.size(); ++i) out += static_cast<char16_t>(all[i]);
    }
    return out;
}

std::u16string HexValueText(std::uint32_t value, int minDigits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string digits;
    // A do-while, so that zero still yields one digit, "$0"; 0x1F with minDigits 4 gives "$001F".
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
    return u"$" + digits;
}

std::u16string DecimalText(long long value) {
    const std::string ascii = std::to_string(value);
    // to_string yields only ASCII, so each char widens into one UTF-16 unit.
    return std::u16string(ascii.begin(), ascii.end());
}

std::string FormatMessage(std::string_view pattern, std::u16string_view text) {
    std::string out(pattern);
    // Only the first "%s" is replaced; a pattern without one is returned unchanged.
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, Utf16ToUtf8(text));
    return out;
}

}  // namespace kvb
