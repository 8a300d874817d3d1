#pragma once
// What the network link tests share: a map of every data type, the same registers served by
// kvb10sim (from the map) and by pymodbus (as raw words), and one exchange made as the engine
// makes it: request out, the read ended by the engine's reply watch, the answering frame taken.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"
#include "modbus/frame.h"
#include "modbus/reply_match.h"
#include "modbus/reply_watch.h"
#include "modbus/request_builders.h"
#include "net/tcp_socket.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace kvb::test {

constexpr int kUnit = 5;
inline const std::u16string kUnitText = u"5";
// Beside the time bounds asserted: the machine is shared and its timers sometimes wake late.
constexpr std::chrono::milliseconds kSlack{700};

struct NetRegister {
    RegisterFields fields;
    std::u16string shown;               // the value text a read decodes
    std::vector<std::uint16_t> words;  // as the device holds it
};

// Address 100 is in neither server.
inline const std::vector<NetRegister> kNetRegisters = {
    {{u"Licznik", u"10", u"WORD", u"1", u"RW", u"42"}, u"42", {42}},
    {{u"Offset", u"11", u"INT", u"1", u"RW", u"-2"}, u"-2", {0xFFFE}},
    {{u"Tryb", u"13", u"HEX", u"1", u"RW", u"$1A2B"}, u"$1A2B", {0x1A2B}},
    {{u"Napięcie", u"20", u"REAL", u"2", u"RW", u"1,5"}, u"1,50", {0x0000, 0x3FC0}},
    {{u"Wsp", u"22", u"PREC", u"2", u"RO", u"-0,25"}, u"-0,2500000000", {0x0000, 0xBE80}},
    {{u"Seria", u"42", u"TEXT", u"2", u"RO", u"KV10"}, u"KV10", {0x4B56, 0x3130}},
};

// Fills `map` with kNetRegisters in one group; the registers in their order.
inline std::vector<RegisterNode*> FillNetMap(RegisterMap& map) {
    RegisterNode& group = AddGroup(map, u"Pomiary");
    std::vector<RegisterNode*> nodes;
    for (const NetRegister& r : kNetRegisters) nodes.push_back(&Add(map, &group, r.fields));
    return nodes;
}

inline std::vector<RegisterFields> NetMapFields() {
    std::vector<RegisterFields> fields;
    for (const NetRegister& r : kNetRegisters) fields.push_back(r.fields);
    return fields;
}

// Waits until something listens on 127.0.0.1:`port`.
inline bool WaitForListener(std::uint16_t port, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        TcpSocket probe;
        std::string error;
        if (probe.Connect("127.0.0.1", port, Deadline::After(std::chrono::seconds(1)), error)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// pymodbus's Modbus TCP server holding the registers of kNetRegisters for unit kUnit.
class PymodbusServer {
public:
    explicit PymodbusServer(const TempDir& dir)
        : process_({"/usr/bin/python3", KVB_SOURCE_DIR "/tests/net/pymodbus_server.py", std::to_string(port_),
                    std::to_string(kUnit), Words()},
                   dir / "pymodbus.log") {
        if (!WaitForListener(port_)) throw std::runtime_error("pymodbus did not start: " + ReadWholeFile(dir / "pymodbus.log"));
    }
    std::uint16_t Port() const { return port_; }

private:
    static std::string Words() {
        std::vector<std::uint16_t> words(64, 0);
        for (const NetRegister& r : kNetRegisters) {
            const auto address = std::stoul(std::string(r.fields.address.begin(), r.fields.address.end()));
            for (std::size_t i = 0; i < r.words.size(); ++i) words[address + i] = r.words[i];
        }
        std::string text;
        for (std::uint16_t w : words) {
            if (!text.empty()) text += ',';
            text += std::to_string(w);
        }
        return text;
    }

    std::uint16_t port_ = FreeLoopbackPort();
    ChildProcess process_;
};

// The frame answering `request`, as the engine would take it; empty when none came (the link is
// then readied for the next request, as after a failed exchange).
inline std::vector<std::uint8_t> Exchange(Link& link, const RequestFrame& request) {
    if (link.Send({request.Bytes, request.FrameLength}) != request.FrameLength) return {};
    LocalEcho echo = link.Echo();
    ReplyWatch watch(request, echo);
    std::span<const std::uint8_t> got = link.Receive(watch);
    got = got.subspan(watch.Settle(got.data(), got.size()));
    const std::size_t length = AnsweringLength(request, got);
    if (length == 0) {
        link.AfterFailedExchange(ExpectedReplyLength(request));
        return {};
    }
    return {got.begin(), got.begin() + static_cast<std::ptrdiff_t>(length)};
}

// The engine's read of `node` from `slave`.
inline std::vector<std::uint8_t> Read(Link& link, const RegisterNode& node, std::u16string_view slave = kUnitText) {
    RequestFrame request;
    BuildReadRequest(request, node, slave);
    return Exchange(link, request);
}

// A read of one register at `address` of unit kUnit, built by hand.
inline RequestFrame ReadOneRequest(std::uint8_t address = 10) {
    RequestFrame request;
    request.Bytes[0] = kUnit;
    request.Bytes[1] = 3;
    request.Bytes[3] = address;
    request.Bytes[5] = 1;
    request.FrameLength = 6;
    AppendCrc(request);
    return request;
}

}  // namespace kvb::test
