/*
 * Tests the number text helpers: integer and real parsing, fixed-decimal formatting with a comma,
 * hex and decimal text, and message formatting. Each case table fixes exactly which inputs are
 * accepted, how values round and what error text a refusal carries.
 */
#include "regmap/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "regmap/errors.h"
#include "regmap/text_codec.h"

namespace kvb {
namespace {

// Converts the UTF-16 text to UTF-8 so failure messages print readably.
std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

TEST(ParseIntegerText, Accepted) {
    struct Case {
        std::u16string text;
        std::int32_t value;
    };
    // Leading spaces, the $, 0x and x prefixes in either letter case, a sign before the prefix and
    // any number of leading zeros are all accepted, up to both int32 limits in decimal and in hex.
    const Case cases[] = {
        {u"42", 42},
        {u"  42", 42},
        {u"$1A", 26},
        {u"$1a", 26},
        {u"0x1a", 26},
        {u"0X1A", 26},
        {u"x1A", 26},
        {u"X1a", 26},
        {u"-5", -5},
        {u"+7", 7},
        {u" -$10", -16},
        {u"-0x10", -16},
        {u"0", 0},
        {u"-0", 0},
        {u"00000000000000000000042", 42},
        {u"$00000000000000000000FF", 255},
        {u"2147483647", INT32_MAX},
        {u"-2147483648", INT32_MIN},
        {u"$7FFFFFFF", INT32_MAX},
        {u"-$80000000", INT32_MIN},
    };
    // The throwing and the Try form must agree on every case.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIntegerText(c.text), c.value) << Utf8(c.text);
        std::int32_t value = 0;
        EXPECT_TRUE(TryParseIntegerText(c.text, value)) << Utf8(c.text);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ParseIntegerText, Refused) {
    // Refused: trailing or inner blanks, tabs, a sign or prefix with no digits, a sign after the
    // prefix or doubled, other radixes, values one past either int32 limit, and full-width digits.
    const std::u16string texts[] = {
        u"",          u" ",          u"42 ",        u"4 2",        u"-",          u"+",
        u"$",         u"0x",         u"x",          u"- 5",        u"+-5",        u"--5",
        u"$-5",       u"0x-5",       u"12a",        u"$1G",        u"1e3",        u"1,0",
        u"0b1",       u"2147483648", u"-2147483649", u"$80000000", u"$FFFFFFFF",  u"-$80000001",
        u"99999999999999999999999", u"１２", u"\t42", u"42\n",
    };
    for (const std::u16string& text : texts) {
        std::int32_t value = 0;
        EXPECT_FALSE(TryParseIntegerText(text, value)) << Utf8(text);
        try {
            ParseIntegerText(text);
            ADD_FAILURE() << "accepted " << Utf8(text);
        } catch (const ConversionError& error) {
            // Every refusal throws ConversionError whose text quotes the input.
            EXPECT_EQ(error.what(), "'" + Utf8(text) + "' is not a valid integer value");
        }
    }
    // A length of three keeps the NUL inside the text, so the parse must not stop at it and accept
    // "4".
    EXPECT_THROW(ParseIntegerText(std::u16string(u"4\0" u"2", 3)), ConversionError);
}

TEST(ParseRealText, CommaIsTheDecimalSeparator) {
    struct Case {
        std::u16string text;
        double value;
    };
    // Only the comma separates decimals. Surrounding spaces, a bare leading or trailing comma and
    // an exponent are accepted, and "-0" keeps its sign.
    const Case cases[] = {
        {u"1,5", 1.5},       {u" 1,5 ", 1.5},     {u"-2,25", -2.25}, {u"+3", 3.0},      {u"42", 42.0},
        {u"1,5e3", 1500.0},  {u"1,5E-2", 0.015},  {u"2e+2", 200.0},  {u",5", 0.5},      {u"5,", 5.0},
        {u"-0", -0.0},       {u"0,1", 0.1},       {u"1e-300", 1e-300},
        {u"00012,50", 12.5},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseRealText(c.text), c.value) << Utf8(c.text);
}

TEST(ParseRealText, Refused) {
    // A dot, NaN and INF words, hex, an out-of-range exponent such as 1e400, a space before the
    // exponent and non-ASCII digits are all refused.
    const std::u16string texts[] = {
        u"1.5", u"",    u" ",     u",",     u"e3",    u"1e",  u"1e+",    u"1,5,0", u"1 000", u"NaN",
        u"INF", u"-",   u"--1",   u"0x10",  u"$10",   u"1e400", u"-1e400", u"1,5x", u"1,5 e3", u"٣",
    };
    for (const std::u16string& text : texts) {
        try {
            const double value = ParseRealText(text);
            ADD_FAILURE() << "accepted " << Utf8(text) << " as " << value;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), "'" + Utf8(text) + "' is not a valid floating point value");
        }
    }
}

TEST(FormatReal, FixedDecimalsWithComma) {
    struct Case {
        double value;
        int decimals;
        std::u16string text;
    };
    // Rounding uses the exact binary value, halves going away from zero. 0.125 is exact, so it
    // becomes 0,13, while 2.675 is stored just below the half and becomes 2,67.
    const Case cases[] = {
        {1.5, 2, u"1,50"},
        {1.5, 10, u"1,5000000000"},
        {0.0, 2, u"0,00"},
        {-1.5, 2, u"-1,50"},
        {0.5, 0, u"1"},
        {0.4, 0, u"0"},
        {1e10, 2, u"10000000000,00"},
        // Rounding: the exact binary value, halves away from zero.
        {0.125, 2, u"0,13"},
        {-0.125, 2, u"-0,13"},
        {2.675, 2, u"2,67"},  // 2.67499999...
        {0.005, 2, u"0,01"},  // 0.00500000000000000010...
        {9.999, 2, u"10,00"},
        {-9.999, 2, u"-10,00"},
        {99.995, 2, u"100,00"},  // 99.9949999... would be 99,99; its nearest double is above the half
        // Single-precision register values as the decoder hands them over.
        {double(123.456f), 10, u"123,4560012817"},
        {double(0.1f), 10, u"0,1000000015"},
        {double(-273.15f), 2, u"-273,15"},
        {double(FLT_MAX), 2, u"340282346638528859811704183484516925440,00"},
        // No minus sign on a value that shows as zero.
        {-0.001, 2, u"0,00"},
        {-0.0, 2, u"0,00"},
        {4.9e-324, 10, u"0,0000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatReal(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(FormatReal, NanInfinityAndExtremes) {
    EXPECT_EQ(FormatReal(std::numeric_limits<double>::quiet_NaN(), 2), u"NAN");
    EXPECT_EQ(FormatReal(std::numeric_limits<double>::infinity(), 2), u"INF");
    EXPECT_EQ(FormatReal(-std::numeric_limits<double>::infinity(), 10), u"-INF");
    // DBL_MAX has 309 integer digits, so a sign, those digits, the comma and ten decimals make 321
    // characters.
    const std::u16string largest = FormatReal(-DBL_MAX, 10);
    EXPECT_EQ(largest.size(), 1 + 309 + 1 + 10U);
    EXPECT_EQ(largest.substr(0, 18), u"-17976931348623157");
    EXPECT_EQ(largest.substr(largest.size() - 11), u",0000000000");
    // Far more digits than any register shows: no fixed-size buffer may cut or overrun them.
    const std::u16string long_ = FormatReal(DBL_MAX, 700);
    EXPECT_EQ(long_.size(), 309 + 1 + 700U);
    EXPECT_EQ(long_.substr(0, 17), u"17976931348623157");
    // A negative count of decimals means none.
    EXPECT_EQ(FormatReal(1.5, -1), u"2");
}

TEST(FormatReal, ReadsBackThroughParseRealText) {
    for (double value : {1.5, -2.25, 1234.5678, 0.0001, 1e-5}) {
        const std::u16string text = FormatReal(value, 10);
        // The tolerance 5e-11 is half of the tenth decimal, the most that rounding to ten places
        // can lose.
        EXPECT_NEAR(ParseRealText(text), value, 5e-11) << Utf8(text);
    }
}

TEST(HexValueText, UpperCaseZeroPadded) {
    // The second argument is a minimum digit count: larger values widen (0xFFFE with 2 gives four
    // digits), and 0 gives as many digits as needed.
    EXPECT_EQ(HexValueText(0x2A, 2), u"$2A");
    EXPECT_EQ(HexValueText(0xFFFE, 2), u"$FFFE");
    EXPECT_EQ(HexValueText(0, 2), u"$00");
    EXPECT_EQ(HexValueText(5, 4), u"$0005");
    EXPECT_EQ(HexValueText(0x1205, 4), u"$1205");
    EXPECT_EQ(HexValueText(0xFFFFFFFF, 4), u"$FFFFFFFF");
    EXPECT_EQ(HexValueText(0xABC, 0), u"$ABC");
}

TEST(DecimalText, SignedRange) {
    EXPECT_EQ(DecimalText(0), u"0");
    EXPECT_EQ(DecimalText(-32768), u"-32768");
    EXPECT_EQ(DecimalText(65535), u"65535");
    // LLONG_MIN must come out whole, although its magnitude does not fit in a long long.
    EXPECT_EQ(DecimalText(LLONG_MIN), u"-9223372036854775808");
}

TEST(FormatMessage, ReplacesTheFirstPlaceholderWithUtf8) {
    EXPECT_EQ(FormatMessage("'%s' is not a valid integer value", u"żółw"), "'żółw' is not a valid integer value");
    // Text without %s is returned unchanged.
    EXPECT_EQ(FormatMessage("no placeholder", u"x"), "no placeholder");
    // The inserted text is not searched again.
    EXPECT_EQ(FormatMessage("<%s>", u"%s"), "<%s>");
}

}  // namespace
}  // namespace kvb
