// The rate reaches the device, standard or not. Reads the kernel's own rate fields, whose
// header cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "serial/serial_link.h"
#include "tests/support/pty_pair.h"

namespace kvb {
namespace {

struct RateCase {
    const char* mode;
    unsigned baud;
    bool standard;
};

class LineRate : public ::testing::TestWithParam<RateCase> {
protected:
    void TearDown() override { link_.Close(); }
    SerialLink link_;
    test::PtyPair pair_;
};

TEST_P(LineRate, ReachesTheDevice) {
    ASSERT_TRUE(link_.Open(pair_.SlavePath(), GetParam().mode));
    termios2 attributes{};
    ASSERT_EQ(ioctl(link_.Handle(), TCGETS2, &attributes), 0);
    EXPECT_EQ(attributes.c_ospeed, GetParam().baud);
    EXPECT_EQ(attributes.c_ispeed, GetParam().baud);
    EXPECT_EQ((attributes.c_cflag & CBAUD) == BOTHER, !GetParam().standard);
}

INSTANTIATE_TEST_SUITE_P(StandardAndOther, LineRate,
                         ::testing::Values(RateCase{"19200,e,8,1", 19200, true}, RateCase{"115200,n,8,2", 115200, true},
                                           RateCase{"50,n,8,1", 50, true}, RateCase{"12345,n,8,1", 12345, false},
                                           RateCase{"baud=250000", 250000, false}));

}  // namespace
}  // namespace kvb
