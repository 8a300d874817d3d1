// What counts as a device: a frame answering the probe from the probed address, with a value or
// an exception; anything else that came is noise, and nothing is silence.
#include "scan/probe_verdict.h"

#include <gtest/gtest.h>

#include "tests/modbus/frame_bytes.h"

namespace kvb::test {
namespace {

Bytes Damaged(Bytes frame) {
    frame.back() ^= 0x01;
    return frame;
}

TEST(ProbeVerdict, OnlyAFrameAnsweringTheProbeIsADevice) {
    // A read of two registers at 0x14 from address 5.
    const RequestFrame probe = RequestOf(WithCrc({5, 3, 0, 0x14, 0, 2}));
    const Bytes value = WithCrc({5, 3, 4, 1, 2, 3, 4});
    const struct {
        const char* what;
        Bytes reply;
        ProbeAnswer answer;
        std::uint8_t exception;
    } cases[] = {
        {"nothing", {}, ProbeAnswer::Silence, 0},
        {"a value", value, ProbeAnswer::Value, 0},
        {"a value with bytes after it", [&] { Bytes b = value; b.push_back(0); return b; }(), ProbeAnswer::Value, 0},
        {"an exception", WithCrc({5, 0x83, 0x02}), ProbeAnswer::Exception, 0x02},
        {"a gateway with no path", WithCrc({5, 0x83, 0x0A}), ProbeAnswer::Silence, 0x0A},
        {"a gateway whose target did not answer", WithCrc({5, 0x83, 0x0B}), ProbeAnswer::Silence, 0x0B},
        {"a bad CRC", Damaged(value), ProbeAnswer::Noise, 0},
        {"an exception with a bad CRC", Damaged(WithCrc({5, 0x83, 0x02})), ProbeAnswer::Noise, 0},
        {"another address", WithCrc({6, 3, 4, 1, 2, 3, 4}), ProbeAnswer::Noise, 0},
        {"another function", WithCrc({5, 4, 4, 1, 2, 3, 4}), ProbeAnswer::Noise, 0},
        {"a byte count for one register", WithCrc({5, 3, 2, 1, 2}), ProbeAnswer::Noise, 0},
        {"a cut frame", Bytes(value.begin(), value.begin() + 6), ProbeAnswer::Noise, 0},
        {"one stray byte", {0xFF}, ProbeAnswer::Noise, 0},
        {"noise before a value", [&] { Bytes b{0}; b.insert(b.end(), value.begin(), value.end()); return b; }(),
         ProbeAnswer::Noise, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProbeVerdict verdict = JudgeProbe(probe, c.reply);
        EXPECT_EQ(verdict.answer, c.answer);
        EXPECT_EQ(verdict.exceptionCode, c.exception);
        EXPECT_EQ(verdict.Device(), c.answer == ProbeAnswer::Value || c.answer == ProbeAnswer::Exception);
    }
}

}  // namespace
}  // namespace kvb::test
