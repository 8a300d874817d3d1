// Any bytes as what comes back for any request the builders make (every type, read and write,
// with or without a known echo), fed to the read arrival by arrival, then through the steps after
// the read. A value may come only from a frame that answers the request, and the read may end
// early only on one.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "modbus/exchange.h"
#include "modbus/function_codes.h"
#include "modbus/reply_watch.h"
#include "modbus/request_builders.h"
#include "regmap/errors.h"
#include "regmap/number_text.h"
#include "tests/modbus/fake_host.h"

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

// The request the first bytes choose; false when the builders refuse it.
bool Build(const std::uint8_t* head, kvb::RegisterMap& map, kvb::test::FakeHost& host, kvb::ModbusMaster& master) {
    const TypeChoice& type = kTypes[head[1] % std::size(kTypes)];
    kvb::RegisterNode& node = map.AppendTopLevel();
    kvb::RegisterDescriptor& d = node.descriptor;
    d.Name = u"R";
    d.Address = kvb::DecimalText(head[6] << 8 | head[7]);
    d.DataType = type.type;
    d.Count = kvb::DecimalText(1 + head[2] % 16);
    d.Access = u"RW";
    d.Value = type.value;
    host.slave = kvb::DecimalText(head[3]);
    kvb::WorkState& state = master.State();
    state.CurNode = &node;
    state.CurDesc = &d;
    kvb::RequestFrame& frame = master.Frame();
    try {
        switch (head[0] % 4) {
            case 0:
                d.Value.clear();  // as a read leaves it until a reply fills it
                kvb::BuildReadRequest(frame, node, host.slave);
                return true;
            case 1:
                kvb::BuildSingleWrite(frame, node, host.slave);
                return true;
            case 2:
                kvb::BuildMultipleWrite(frame, node, host.slave);
                return true;
            default:
                return kvb::BuildDiagnostics(frame, host.slave, u"$0001", u"$FF00");
        }
    } catch (const kvb::ConversionError&) {
    } catch (const kvb::RequestError&) {
    }
    return false;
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
    kvb::RegisterMap map;
    kvb::test::FakeHost host;
    host.debug = true;
    kvb::ModbusMaster master(map, host, nullptr);
    if (!Build(data, map, host, master)) return 0;
    const kvb::RequestFrame& request = master.Frame();

    const Bytes line(data + kHeader, std::min(size - kHeader, kMaxReceived));
    auto echo = static_cast<kvb::LocalEcho>(data[4] % 3);
    kvb::ReplyWatch watch(request, echo);
    const ReadEnd end = Read(watch, line, 1 + data[5] % 8);
    const std::size_t echoLength = watch.Settle(line.data(), end.received);
    if (echoLength > end.received) std::abort();
    const Bytes received = line.first(end.received);
    const bool answers = Answers(request, received.subspan(echoLength));
    if (end.early && !answers) std::abort();

    const kvb::ExchangeOutcome outcome = master.TakeReply(received, echoLength);
    const bool replied = outcome == kvb::ExchangeOutcome::Ok || outcome == kvb::ExchangeOutcome::ExceptionReply;
    if (replied != answers) std::abort();
    const kvb::WorkState& state = master.State();
    const bool read = request.Bytes[1] == kvb::kFunctionReadHoldingRegisters;
    // No value in the tree, no written text taken as done, unless the frame answers.
    if (!answers && ((read && !state.CurDesc->Value.empty()) || state.Rslt.Ok != 0)) std::abort();
    return 0;
}
