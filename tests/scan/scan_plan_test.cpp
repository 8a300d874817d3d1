// The order of the settings a scan tries, and the probe it sends.
#include "scan/scan_plan.h"

#include <gtest/gtest.h>

#include "modbus/frame.h"
#include "scan/scan_probe.h"
#include "tests/modbus/frame_bytes.h"
#include "tests/support/test_map.h"

namespace kvb::test {
namespace {

// One-letter parity names keep the case tables below on one line per setting.
constexpr Parity E = Parity::Even;
constexpr Parity N = Parity::None;
constexpr Parity O = Parity::Odd;

TEST(ScanPlan, TheMostCommonSettingsComeFirst) {
    const struct {
        const char* what;
        std::vector<std::uint32_t> rates;
        std::vector<Parity> parities;
        // The expected order of the setting list that OrderedScanPlan returns. The second case
        // gives its rates shuffled, so the result depends on rank and not on input order.
        std::vector<ScanSetting> plan;
    } cases[] = {
        {"the usual rates, every parity",
         {9600, 19200, 38400, 57600, 115200},
         {N, E, O},
         {{19200, E}, {9600, E}, {19200, N}, {9600, N}, {19200, O}, {9600, O}, {38400, E}, {38400, N}, {38400, O},
          {57600, E}, {57600, N}, {57600, O}, {115200, E}, {115200, N}, {115200, O}}},
        {"slow rates after the usual ones, rates of no rank last and fastest first",
         {1200, 230400, 4800, 2400, 250000, 115200},
         {E},
         {{115200, E}, {4800, E}, {2400, E}, {1200, E}, {250000, E}, {230400, E}}},
        {"each pair once", {19200, 19200}, {O, O, E}, {{19200, E}, {19200, O}}},
        {"nothing to try", {}, {E}, {}},
    };
    // SCOPED_TRACE puts the case's text on any failure inside the loop, so a failed row can be
    // told apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OrderedScanPlan(c.rates, c.parities), c.plan);
    }
}

TEST(ScanSetting, OpensAsTheConnectionPanelComposes) {
    // No parity gets two stop bits while even and odd get one, so each setting sends 11 bits a
    // character.
    EXPECT_EQ(ModeTextOf({19200, E}), "19200,e,8,1");
    EXPECT_EQ(ModeTextOf({9600, N}), "9600,n,8,2");
    EXPECT_EQ(ModeTextOf({1200, O}), "1200,o,8,1");
    EXPECT_EQ(LineOf({9600, N}), *ParseModeText("9600,n,8,2"));
    EXPECT_EQ(SettingText({38400, O}), "38400 odd");
    // A default setting gives empty text. The results lines then print no rate prefix.
    EXPECT_EQ(SettingText({}), "");
}

// Copies only the first FrameLength bytes of the built frame, so the result compares byte for byte
// with WithCrc's frame.
Bytes ProbeBytes(const ScanProbe& probe, std::uint8_t slave) {
    RequestFrame frame;
    BuildProbeRequest(frame, probe, slave);
    return Bytes(frame.Bytes, frame.Bytes + frame.FrameLength);
}

TEST(ScanProbe, WithoutAMapReadsOneRegisterAtZero) {
    // With a null or empty map the probe is function 3 for one register at address 0. Only the
    // slave id changes.
    EXPECT_EQ(ProbeBytes(ProbeForMap(nullptr), 17), WithCrc({17, 3, 0, 0, 0, 1}));
    const RegisterMap empty;
    EXPECT_EQ(ProbeBytes(ProbeForMap(&empty), 1), WithCrc({1, 3, 0, 0, 0, 1}));
}

// Groups, options and registers whose address or count does not convert are passed over.
TEST(ScanProbe, ReadsTheMapsFirstReadableRegister) {
    // FLAGS has an address that does not convert, and B0 is an option. Both are passed over, as is
    // BIG. SIG at $14 with count 2 is the first register taken, so W is never reached.
    RegisterMap map;
    RegisterNode& group = AddGroup(map, u"Info");
    RegisterNode& flags = Add(map, &group, {u"FLAGS", u"zz", u"HEX", u"1", u"RO"});
    AddOption(map, flags, {u"B0", u"0", u"BIT"});
    Add(map, &group, {u"BIG", u"3", u"TEXT", u"200", u"RO"});
    Add(map, &group, {u"SIG", u"$14", u"REAL", u"2", u"RW"});
    Add(map, &group, {u"W", u"30", u"WORD", u"1", u"RO"});
    const ScanProbe probe = ProbeForMap(&map);
    EXPECT_EQ(probe.target.Name, u"SIG");
    // $14 becomes address bytes 0, 0x14 and count 2 becomes bytes 0, 2 in the read request.
    EXPECT_EQ(ProbeBytes(probe, 5), WithCrc({5, 3, 0, 0x14, 0, 2}));
}

}  // namespace
}  // namespace kvb::test
