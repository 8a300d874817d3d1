#include "serial/natural_order.h"

namespace kvb {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TakeDigits(std::string_view text, std::size_t& position) {
    const std::size_t start = position;
    while (position < text.size() && IsDigit(text[position])) ++position;
    return text.substr(start, position - start);
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// Negative, zero or positive as the value of `a` is below, equal to or above that of `b`;
// equal values with fewer leading zeros come first. Any length of digits, no overflow.
int CompareNumbers(std::string_view a, std::string_view b) {
    const std::string_view valueA = WithoutLeadingZeros(a);
    const std::string_view valueB = WithoutLeadingZeros(b);
    if (valueA.size() != valueB.size()) return valueA.size() < valueB.size() ? -1 : 1;
    if (const int order = valueA.compare(valueB); order != 0) return order;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int order = CompareNumbers(TakeDigits(a, i), TakeDigits(b, j));
            if (order != 0) return order < 0;
            continue;
        }
        const auto charA = static_cast<unsigned char>(a[i++]);
        const auto charB = static_cast<unsigned char>(b[j++]);
        if (charA != charB) return charA < charB;
    }
    return a.size() - i < b.size() - j;
}

}  // namespace kvb
