/*
 * Checks ParseLinkAddress against two parameterised tables: texts that parse, with their kind,
 * target and port, and texts that are refused, with the error kind they must report. The accepting
 * test also requires IsNetworkLink to agree with the parsed kind, so the two cannot drift apart.
 */
#include "connect/link_address.h"

#include <gtest/gtest.h>

#include "tests/support/link_error_print.h"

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
    LinkError why;
    const auto address = ParseLinkAddress(c.text, why);
    // Printing the error kind as a number shows why a parse that should succeed failed.
    ASSERT_TRUE(address) << static_cast<int>(why.kind);
    // The parentheses keep the braced initializer's commas from splitting the macro's arguments.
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

struct RefusedCase {
    const char* text;
    LinkErrorKind why;
};

class RefusesAddress : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusesAddress, WithWhatIsWrongAndTheText) {
    LinkError why;
    EXPECT_FALSE(ParseLinkAddress(GetParam().text, why));
    // The refused text must come back as the error's subject, with an empty system text.
    EXPECT_EQ(why, (LinkError{GetParam().why, GetParam().text, {}}));
}

constexpr auto kNoHost = LinkErrorKind::AddressNoHost;
constexpr auto kBadPort = LinkErrorKind::AddressPortOutOfRange;
constexpr auto kMalformed = LinkErrorKind::AddressMalformed;

// An unbracketed IPv6 host counts as malformed rather than as a port error. A space or a path in
// the host counts as no host. A port that is empty, zero, negative, non-numeric or above 65535 is
// out of range.
INSTANTIATE_TEST_SUITE_P(Texts, RefusesAddress,
                         testing::Values(RefusedCase{"tcp://", kNoHost}, RefusedCase{"tcp://:502", kNoHost},
                                         RefusedCase{"tcp://host:", kBadPort}, RefusedCase{"tcp://host:0", kBadPort},
                                         RefusedCase{"tcp://host:65536", kBadPort}, RefusedCase{"tcp://host:12x", kBadPort},
                                         RefusedCase{"tcp://host:-1", kBadPort}, RefusedCase{"tcp://::1", kMalformed},
                                         RefusedCase{"tcp://[::1", kMalformed}, RefusedCase{"tcp://[::1]x", kMalformed},
                                         RefusedCase{"tcp://a b:502", kNoHost}, RefusedCase{"tcp://host/path", kNoHost},
                                         RefusedCase{"rtu+tcp://host", LinkErrorKind::AddressNoPort},
                                         RefusedCase{"rtu+tcp://host:99999", kBadPort}));

}  // namespace
}  // namespace kvb
