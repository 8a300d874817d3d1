// The group walk in blocks: one read request for a run of registers that follow one another,
// split at a register boundary when the device does not take it, and shown register by register
// exactly as reading each alone shows it.
#include <algorithm>
#include <array>

#include "modbus/exchange.h"
#include "modbus/function_codes.h"
#include "modbus/link_exchange.h"
#include "modbus/reply_match.h"
#include "modbus/request_builders.h"
#include "regmap/number_text.h"

namespace kvb {

struct ModbusMaster::BlockAnswer {
    ExchangeOutcome outcome = ExchangeOutcome::NoReply;
    std::span<const std::uint8_t> received;  // everything that came, the echo included
    std::span<const std::uint8_t> reply;     // the frame that answers the request, CRC included
};

namespace {

constexpr std::size_t kReadRequestLength = 8;
constexpr std::size_t kDataOffset = 3;
// A register's share of a block reply, as the device would have sent it for that register alone.
constexpr std::size_t kSliceSize = kDataOffset + 2 * kMaxBlockWords + 2;
using ReplySlice = std::array<std::uint8_t, kSliceSize>;

// Exceptions with which devices refuse a block they cannot serve whole: an address it lacks (02),
// a count it does not take (03), a failure to serve it (04).
bool RefusesTheBlock(std::uint8_t exceptionCode) { return exceptionCode >= 2 && exceptionCode <= 4; }

std::span<const std::uint8_t> SliceOf(std::span<const std::uint8_t> reply, unsigned firstWord, unsigned words,
                                      ReplySlice& slice) {
    slice[0] = reply[0];
    slice[1] = reply[1];
    slice[2] = static_cast<std::uint8_t>(2 * words);
    std::copy_n(reply.begin() + kDataOffset + 2 * firstWord, 2 * words, slice.begin() + kDataOffset);
    const std::size_t length = kDataOffset + 2 * words;
    const std::uint16_t crc = CrcModbus(slice.data(), static_cast<std::uint16_t>(length));
    slice[length] = static_cast<std::uint8_t>(crc & 0xFF);
    slice[length + 1] = static_cast<std::uint8_t>(crc >> 8);
    return std::span<const std::uint8_t>(slice.data(), length + 2);
}

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string RefusalText(const std::span<const std::uint8_t> reply, ExchangeOutcome outcome) {
    switch (outcome) {
        case ExchangeOutcome::ExceptionReply:
            return u"wyjątek " + HexValueText(reply[2], 2).substr(1);
        case ExchangeOutcome::CrcError:
            return u"crc_error";
        case ExchangeOutcome::WrongReply:
            return u"zła odpowiedź";
        default:
            return u"brak odpowiedzi";
    }
}

}  // namespace

unsigned ModbusMaster::WordsTheLinkHolds() const {
    // Until the adapter is known not to echo, its echo of the request may share the buffer.
    const bool mayEcho = link_->Echo() != LocalEcho::Absent;
    return WordsFitting(link_->ReceiveCapacity(), mayEcho ? kReadRequestLength : 0);
}

ModbusMaster::BlockRead ModbusMaster::ReadBlockFrom(RegisterNode& node, unsigned mostRegisters) {
    const std::uint8_t slave = SlaveAddressOf(options_.slaveText);
    // A broadcast gets no answer to split by, and without a link nothing is sent.
    if (slave == 0 || !Connected()) return {ReadOneRegister(node), 1};
    BlockLimit& limit = state_.LearntBlocks.For(slave);
    // Caps the blocks from this register on when the size was not what the device refused.
    unsigned most = kMaxBlockWords;
    int silences = 0;
    for (;;) {
        const Block block =
            PlanBlock(map_, node, std::min(most, limit.NextWords(WordsTheLinkHolds())), mostRegisters);
        if (block.registers == 1) return {ReadAlone(node, limit), 1};
        BeginRead(node);
        const BlockAnswer answer = ExchangeBlock(block);
        if (answer.outcome == ExchangeOutcome::Ok) {
            limit.Took(block.words);
            ShowBlock(block, answer);
            return {ExchangeOutcome::Ok, block.registers};
        }
        LogRefusedBlock(block, answer);
        const bool silent = answer.outcome == ExchangeOutcome::NoReply;
        silences = silent ? silences + 1 : 0;
        const bool refusal = answer.outcome != ExchangeOutcome::ExceptionReply || RefusesTheBlock(answer.reply[2]);
        // A device that does not answer at all costs two time-outs here before its first
        // register fails as it would alone; another refusal is that register's own.
        if (!refusal || silences >= 2 || link_->Lost()) {
            most = 1;
        } else if (!limit.Refused(block.words)) {
            most = std::min(most, block.words / 2);
        }
    }
}

ExchangeOutcome ModbusMaster::ReadAlone(RegisterNode& node, BlockLimit& limit) {
    const ExchangeOutcome outcome = ReadOneRegister(node);
    if (outcome == ExchangeOutcome::Ok)
        if (const std::optional<RegisterWords> words = WordsOf(node.descriptor)) limit.Took(words->words);
    return outcome;
}

ModbusMaster::BlockAnswer ModbusMaster::ExchangeBlock(const Block& block) {
    BuildBlockRead(blockFrame_, SlaveAddressOf(options_.slaveText), block.address, static_cast<std::uint16_t>(block.words));
    const LinkReceipt receipt = SendAndReceive(*link_, blockFrame_);
    BlockAnswer answer{ExchangeOutcome::NoReply, receipt.received, {}};
    const std::span<const std::uint8_t> reply = receipt.Reply();
    if (!reply.empty()) {
        const std::size_t length = AnsweringLength(blockFrame_, reply);
        answer.reply = reply.first(length > 0 ? length : reply.size());
        if (length == 0) {
            answer.outcome = CheckCrc(reply.data(), static_cast<std::uint16_t>(reply.size())) ? ExchangeOutcome::WrongReply
                                                                                            : ExchangeOutcome::CrcError;
        } else {
            answer.outcome = (reply[1] & kExceptionBit) ? ExchangeOutcome::ExceptionReply : ExchangeOutcome::Ok;
        }
    }
    EndExchange(blockFrame_, answer.outcome);
    return answer;
}

void ModbusMaster::ShowBlock(const Block& block, const BlockAnswer& answer) {
    ReplySlice slice;
    RegisterNode* node = block.first;
    unsigned firstWord = 0;
    for (unsigned i = 0; i < block.registers && node != nullptr; ++i) {
        state_.CurNode = node;
        if (i > 0) BeginRead(*node);
        state_.Log.Separator.clear();
        state_.Log.RegName = node->descriptor.Name;
        state_.Log.RegAddress = node->descriptor.Address;
        // The request this register alone would have gone out with: the steps decode by it.
        BuildReadRequest(frame_, *node, options_.slaveText);
        // The frames show once, on the block's first register; the others say they came with it.
        state_.Log.TxHex = i == 0 ? Widen(HexText(blockFrame_.Bytes, blockFrame_.FrameLength)) : u"(w bloku)";
        state_.Log.StatusText.clear();
        state_.Log.RxHex = i == 0 ? Widen(HexText(answer.received.data(), static_cast<std::uint16_t>(answer.received.size())))
                                  : u"";
        const unsigned words = frame_.RegCount;
        reply_ = SliceOf(answer.reply, firstWord, words, slice);
        // Only the last register's log step names where the walk goes on.
        nextInWalk_ = nullptr;
        MsgReplyOk();
        reply_ = {};
        firstWord += words;
        node = map_.NextSibling(*node);
    }
}

void ModbusMaster::LogRefusedBlock(const Block& block, const BlockAnswer& answer) {
    if (!options_.debug) return;
    const std::u16string name = u"blok " + DecimalText(block.address) + u"-" +
                                DecimalText(block.address + block.words - 1);
    const std::u16string tx = Widen(HexText(blockFrame_.Bytes, blockFrame_.FrameLength));
    const std::u16string rx = answer.received.empty()
                                  ? std::u16string()
                                  : Widen(HexText(answer.received.data(), static_cast<std::uint16_t>(answer.received.size())));
    host_.AppendLogLine(name + u'\t' + RefusalText(answer.reply, answer.outcome) + u'\t' + tx + u'\t' + rx);
}

}  // namespace kvb
