// Any bytes as what comes back for any action on a register of any type (read, write, reset, with
// or without a known echo), delivered arrival by arrival by an in-memory link, through the whole
// exchange. A value may come only from a frame that answers the request, and the read may end
// early only on one.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "modbus/exchange.h"
#include "modbus/function_codes.h"
#include "modbus/reply_watch.h"
#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "tests/modbus/fake_host.h"
#include "tests/modbus/scripted_link.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kHeader = 8;
constexpr std::size_t kMaxReceived = 128;  // the reply buffer

struct TypeChoice {
    const char16_t* type;
    const char16_t* value;
};
constexpr TypeChoice kTypes[] = {{u"WORD", u"1"},  {u"INT", u"-1"}, {u"REAL", u"1,5"}, {u"PREC", u"2,5"},
                                 {u"TEXT", u"AB"}, {u"HEX", u"$12"}, {u"BIT", u"1"}};

bool CrcChecks(Bytes frame) {
    if (frame.size() < 2) return false;
    const auto n = static_cast<std::uint16_t>(frame.size() - 2);
    return kvb::CrcModbus(frame.data(), n) == (frame[n] | frame[n + 1] << 8);
}

// Written apart from the code under test: the reply the request asks for, or its exception.
bool Answers(const kvb::RequestFrame& request, Bytes reply) {
    const std::uint8_t* asked = request.Bytes;
    if (asked[0] == 0 || reply.size() < 5 || reply[0] != asked[0]) return false;
    if (reply[1] == (asked[1] | 0x80)) return CrcChecks(reply.first(5));
    if (reply[1] != asked[1]) return false;
    if (asked[1] == kvb::kFunctionReadHoldingRegisters) {
        const std::size_t bytes = 2 * static_cast<std::size_t>(asked[4] << 8 | asked[5]);
        return bytes <= 255 && reply[2] == bytes && reply.size() >= 5 + bytes && CrcChecks(reply.first(5 + bytes));
    }
    return reply.size() >= 8 && std::equal(asked, asked + 6, reply.begin()) && CrcChecks(reply.first(8));
}

// The register the first bytes choose, current in the engine.
kvb::RegisterNode& AddRegister(const std::uint8_t* head, kvb::RegisterMap& map) {
    const TypeChoice& type = kTypes[head[1] % std::size(kTypes)];
    kvb::RegisterNode& node = map.AppendTopLevel();
    kvb::RegisterDescriptor& d = node.descriptor;
    d.Name = u"R";
    d.Address = kvb::DecimalText(head[6] << 8 | head[7]);
    d.DataType = type.type;
    d.Count = kvb::DecimalText(1 + head[2] % 16);
    d.Access = u"RW";
    d.Value = type.value;
    return node;
}

// The action the first bytes choose: a read, a write (one register by function 6 when it can),
// a write by function 16, or a reset.
kvb::ExchangeOutcome Act(const std::uint8_t* head, kvb::ModbusMaster& master, kvb::RegisterNode& node) {
    kvb::ExchangeOptions options;
    options.slaveText = kvb::DecimalText(head[3]);
    options.debug = true;
    options.singleRegisterWrite = head[0] % 4 == 1;
    master.State().MakeCurrent(node);
    switch (head[0] % 4) {
        case 0:
            return master.ReadNode(&node, options);
        case 1:
        case 2:
            return master.WriteCurrentNode(options);
        default:
            return master.ResetCommunications(options);
    }
}

// The received bytes as the line gives them, `piece` bytes at a time.
kvb::test::DeviceStep Arrivals(Bytes bytes, std::size_t piece) {
    kvb::test::DeviceStep step;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        step.pieces.emplace_back(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + piece));
    return step;
}

struct ReadEnd {
    std::size_t received = 0;
    bool early = false;  // the watch said the reply was whole
};

// Arrival by arrival, as the read gets them, until the watch says the reply is whole.
ReadEnd Read(kvb::ReplyWatch& watch, Bytes bytes, std::size_t piece) {
    ReadEnd end;
    while (end.received < bytes.size() && !end.early) {
        end.received = std::min(bytes.size(), end.received + piece);
        end.early = watch.Look(bytes.data(), end.received) == kvb::ReadWatch::Step::Whole;
    }
    return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const Bytes line(data + kHeader, std::min(size - kHeader, kMaxReceived));
    const std::size_t piece = 1 + data[5] % 8;
    const auto echo = static_cast<kvb::LocalEcho>(data[4] % 3);
    kvb::RegisterMap map;
    kvb::RegisterNode& node = AddRegister(data, map);
    kvb::test::FakeHost host;
    kvb::test::ScriptedLink link;
    link.Load({Arrivals(line, piece)});
    link.SetEcho(echo);
    kvb::ModbusMaster master(map, host, &link);
    kvb::ExchangeOutcome outcome = kvb::ExchangeOutcome::NothingSent;
    try {
        outcome = Act(data, master, node);
    } catch (const kvb::ActionRefused&) {
        return 0;
    }
    if (link.Answered().empty()) return 0;

    // The read again, apart from the engine: where it may end, and what is the echo.
    const kvb::RequestFrame& request = master.Frame();
    kvb::LocalEcho known = echo;
    kvb::ReplyWatch watch(request, known);
    const ReadEnd end = Read(watch, line, piece);
    const std::size_t echoLength = watch.Settle(line.data(), end.received);
    if (echoLength > end.received) std::abort();
    const bool answers = Answers(request, line.first(end.received).subspan(echoLength));
    if (end.early && !answers) std::abort();

    const bool replied = outcome == kvb::ExchangeOutcome::Ok || outcome == kvb::ExchangeOutcome::ExceptionReply;
    if (replied != answers) std::abort();
    const kvb::WorkState& state = master.State();
    const bool read = request.Bytes[1] == kvb::kFunctionReadHoldingRegisters;
    // No value in the tree, no written text taken as done, unless the frame answers.
    if (!answers && ((read && !node.descriptor.Value.empty()) || state.Rslt.Ok != 0)) std::abort();
    return 0;
}
