#pragma once
// How a group walk packs registers into block reads: where each register lies, which registers
// one read request can carry from a given one on, and the largest block a device takes, learnt
// from its answers.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "regmap/register_model.h"

namespace kvb {

// The most registers one read request may ask for.
constexpr unsigned kMaxBlockWords = 125;

// The registers a read of `descriptor` asks for. None when its Address or Count do not make a
// request that a block may carry (they do not convert, a count of 0 or more than a block, an
// address range past 65535): such a register is read on its own, as it always was.
struct RegisterWords {
    std::uint16_t address = 0;
    unsigned words = 0;
};
std::optional<RegisterWords> WordsOf(const RegisterDescriptor& descriptor);

// The most registers whose reply fits a receive buffer of `capacity` bytes that also holds
// `echoBytes` of the adapter's echo; never more than kMaxBlockWords.
unsigned WordsFitting(std::size_t capacity, std::size_t echoBytes);

// Registers that follow one another among siblings, from `first` on: one read request.
struct Block {
    RegisterNode* first = nullptr;
    unsigned registers = 0;
    std::uint16_t address = 0;
    unsigned words = 0;
};

// No bound on the registers a block holds but the words it may carry.
constexpr unsigned kAnyRegisterCount = ~0U;

// The block from `first` on of at most `mostWords` registers, whole registers only, and of at
// most `mostRegisters` registers (siblings past them are not asked for): every register after the
// first follows the one before it (its address is that one's address plus its count). A first
// register that no block may carry, or that is wider than `mostWords`, makes a block of one
// register.
Block PlanBlock(const RegisterMap& map, RegisterNode& first, unsigned mostWords,
                unsigned mostRegisters = kAnyRegisterCount);

// The largest block a device took and the smallest it refused, so that the next request asks
// for what it will take: the most words when nothing was refused, otherwise halfway between
// what it took and what it refused, until the two meet.
class BlockLimit {
public:
    // The words to ask for next, at most `fitting`.
    unsigned NextWords(unsigned fitting) const;
    void Took(unsigned words);
    // A block of `words` registers was refused. False when a larger one was taken before: then
    // the size was not the reason (a register it holds is).
    bool Refused(unsigned words);

    unsigned Taken() const { return taken_; }

private:
    unsigned taken_ = 0;    // 0: none taken yet
    unsigned refused_ = 0;  // 0: none refused yet
};

// What was learnt of the device at one slave address; forgotten when the connection or the
// map changes, and when the walk addresses another slave.
class LearntBlockLimit {
public:
    BlockLimit& For(std::uint8_t slave) {
        if (slave_ != slave) Forget();
        slave_ = slave;
        return limit_;
    }
    void Forget() {
        slave_.reset();
        limit_ = {};
    }

private:
    std::optional<std::uint8_t> slave_;
    BlockLimit limit_;
};

}  // namespace kvb
