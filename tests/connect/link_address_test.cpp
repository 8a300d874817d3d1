#include "connect/link_address.h"

#include <gtest/gtest.h>

namespace kvb {
namespace {

struct AddressCase {
    const char* text;
    LinkKind kind;
    const char* target;
    std::uint16_t port;
};

class ParsesAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ParsesAddress, IntoKindTargetAndPort) {
    const AddressCase& c = GetParam();
    std::string why;
    const auto address = ParseLinkAddress(c.text, why);
    ASSERT_TRUE(address) << why;
    EXPECT_EQ(*address, (LinkAddress{c.kind, c.target, c.port}));
    EXPECT_EQ(IsNetworkLink(c.text), c.kind != LinkKind::Serial);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParsesAddress,
    testing::Values(AddressCase{"ttyUSB0", LinkKind::Serial, "ttyUSB0", 0},
                    AddressCase{"/dev/ttyS1", LinkKind::Serial, "/dev/ttyS1", 0},
                    AddressCase{"sim0", LinkKind::Serial, "sim0", 0},
                    // Only the exact schemes are network links; anything else stays a port name.
                    AddressCase{"TCP://host", LinkKind::Serial, "TCP://host", 0},
                    AddressCase{"tcp://127.0.0.1", LinkKind::ModbusTcp, "127.0.0.1", 502},
                    AddressCase{"tcp://127.0.0.1:1502", LinkKind::ModbusTcp, "127.0.0.1", 1502},
                    AddressCase{"tcp://gateway.local:65535", LinkKind::ModbusTcp, "gateway.local", 65535},
                    AddressCase{"tcp://[::1]", LinkKind::ModbusTcp, "::1", 502},
                    AddressCase{"tcp://[::1]:1502", LinkKind::ModbusTcp, "::1", 1502},
                    AddressCase{"rtu+tcp://10.0.0.7:4001", LinkKind::RtuOverTcp, "10.0.0.7", 4001},
                    AddressCase{"rtu+tcp://[fe80::1]:4001", LinkKind::RtuOverTcp, "fe80::1", 4001}));

class RefusesAddress : public testing::TestWithParam<const char*> {};

TEST_P(RefusesAddress, WithAReasonNamingIt) {
    std::string why;
    EXPECT_FALSE(ParseLinkAddress(GetParam(), why));
    EXPECT_NE(why.find(GetParam()), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusesAddress,
                         testing::Values("tcp://", "tcp://:502", "tcp://host:", "tcp://host:0",
                                         "tcp://host:65536", "tcp://host:12x", "tcp://host:-1",
                                         "tcp://::1", "tcp://[::1", "tcp://[::1]x", "tcp://a b:502",
                                         "tcp://host/path", "rtu+tcp://host", "rtu+tcp://host:99999"));

}  // namespace
}  // namespace kvb
