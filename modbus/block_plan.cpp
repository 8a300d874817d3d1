/*
 * Turns register descriptors into word ranges, packs siblings that continue one another into one
 * read, and bounds the size by what the receive buffer fits. It narrows toward the largest block a
 * device accepts by halving the gap between sizes taken and refused.
 */
#include "modbus/block_plan.h"

#include <algorithm>

#include "regmap/number_text.h"

namespace kvb {
namespace {

constexpr std::int32_t kAddressSpace = 65536;
// A read reply: slave, function, byte count, two bytes a register, CRC.
constexpr std::size_t kReplyOverhead = 5;

// `next` when it continues a block that so far ends at register `end`, or none.
std::optional<RegisterWords> Following(const RegisterNode* next, unsigned end) {
    if (next == nullptr) return std::nullopt;
    const std::optional<RegisterWords> words = WordsOf(next->descriptor);
    if (!words || words->address != end) return std::nullopt;
    return words;
}

}  // namespace

std::optional<RegisterWords> WordsOf(const RegisterDescriptor& descriptor) {
    std::int32_t address = 0;
    std::int32_t count = 0;
    if (!TryParseIntegerText(descriptor.Address, address) || !TryParseIntegerText(descriptor.Count, count))
        return std::nullopt;
    // The range must end inside the address space: address 65530 with count 10 reaches 65540 and
    // is refused.
    if (address < 0 || count < 1 || count > static_cast<std::int32_t>(kMaxBlockWords) || address + count > kAddressSpace)
        return std::nullopt;
    return RegisterWords{static_cast<std::uint16_t>(address), static_cast<unsigned>(count)};
}

// For example, 256 bytes with an 8-byte echo fit (256-8-5)/2 = 121 words. With no echo it is 251/2
// = 125, the cap.
unsigned WordsFitting(std::size_t capacity, std::size_t echoBytes) {
    if (capacity < echoBytes + kReplyOverhead) return 0;
    return static_cast<unsigned>(std::min<std::size_t>(kMaxBlockWords, (capacity - echoBytes - kReplyOverhead) / 2));
}

Block PlanBlock(const RegisterMap& map, RegisterNode& first, unsigned mostWords, unsigned mostRegisters) {
    // The block always holds `first`. When the first register is unusable or too wide, words stays
    // 0 and the block is that register alone.
    Block block{&first, 1, 0, 0};
    const std::optional<RegisterWords> head = WordsOf(first.descriptor);
    if (!head || head->words > mostWords) return block;
    block.address = head->address;
    block.words = head->words;
    // Stops at the register count, at the first sibling that leaves a gap or cannot be parsed, or
    // at one that would push past mostWords.
    for (const RegisterNode* node = map.NextSibling(first); node != nullptr && block.registers < mostRegisters;
         node = map.NextSibling(*node)) {
        const std::optional<RegisterWords> next = Following(node, block.address + block.words);
        if (!next || block.words + next->words > mostWords) break;
        block.words += next->words;
        ++block.registers;
    }
    return block;
}

// With 40 taken and 100 refused, the next ask is 70. With 98 taken it is 99, which is refused-1. A
// refusal above `fitting` is ignored, and the ask is `fitting`.
unsigned BlockLimit::NextWords(unsigned fitting) const {
    if (refused_ == 0 || refused_ > fitting) return fitting;
    const unsigned below = refused_ - 1;
    if (taken_ >= below) return below;
    return (taken_ + refused_) / 2;
}

void BlockLimit::Took(unsigned words) {
    // Raising refused_ past taken_ keeps a refusal from ever lying at or below a size the device
    // took.
    taken_ = std::max(taken_, words);
    // A device that took this many once does not refuse it for its size.
    if (refused_ != 0 && refused_ <= taken_) refused_ = taken_ + 1;
}

bool BlockLimit::Refused(unsigned words) {
    // A size at or below one already taken is not recorded, so the limit is left as it was.
    if (words <= taken_) return false;
    refused_ = refused_ == 0 ? words : std::min(refused_, words);
    return true;
}

}  // namespace kvb
