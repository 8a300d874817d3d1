// Opening the link a port text names, with the reply time-out given or its kind's default.
#include "connect/open_link.h"

#include <gtest/gtest.h>

#include "serial/serial_link.h"
#include "tests/support/pty_pair.h"

namespace kvb {
namespace {

TEST(OpenLink, SerialPortTakesTheReplyTimeOutGivenOrTheSerialDefault) {
    test::PtyPair pair;
    const struct {
        std::optional<std::uint16_t> given;
        unsigned applied;
    } cases[] = {{std::nullopt, 40}, {250, 250}};
    for (const auto& c : cases) {
        const LinkOpening opening = OpenLink(pair.SlavePath(), "19200,e,8,1", c.given);
        ASSERT_NE(opening.link, nullptr) << opening.error.systemText;
        const auto* serial = dynamic_cast<const SerialLink*>(opening.link.get());
        ASSERT_NE(serial, nullptr);
        EXPECT_EQ(serial->Timeouts().ReadTotalTimeoutConstant, c.applied);
    }
}

}  // namespace
}  // namespace kvb
