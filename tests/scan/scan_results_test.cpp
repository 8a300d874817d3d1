// A scan's results as lines and as CSV.
#include "scan/scan_results.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kvb::test {
namespace {

using namespace std::chrono_literals;

// Durations print in ms with one decimal, so 12345us gives 12.3. Exception codes print as two hex
// digits. A noise hit shows its received bytes where a value would go.
TEST(ScanResults, EachHitIsALineAndACsvRow) {
    const std::vector<ScanHit> hits = {
        {{38400, Parity::Even}, 5, ProbeAnswer::Value, "1,50", 0, "$0503040000003FC0ABCD", 12345us},
        {{9600, Parity::None}, 17, ProbeAnswer::Exception, "", 2, "$1783023101", 4000us},
        {{19200, Parity::Odd}, 3, ProbeAnswer::Noise, "", 0, "$FF00", 61500us},
        {{}, 9, ProbeAnswer::Value, "say \"hi\"", 0, "$09", 1000us},
    };
    const char* lines[] = {
        "38400 even, address 5: value 1,50, 12.3 ms",
        "9600 none, address 17: exception 02, 4.0 ms",
        "19200 odd, address 3: noise $FF00, 61.5 ms",
        "address 9: value say \"hi\", 1.0 ms",
    };
    for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(HitLine(hits[i]), lines[i]);

    // Rows end in CRLF. A field holding a comma or a quote is quoted, with inner quotes doubled. A
    // default setting leaves the baud and parity fields empty.
    std::ostringstream csv;
    WriteScanCsv(csv, hits);
    EXPECT_EQ(csv.str(),
              "baud,parity,address,answer,value,exception,reply_ms,received\r\n"
              "38400,even,5,value,\"1,50\",,12.3,$0503040000003FC0ABCD\r\n"
              "9600,none,17,exception,,02,4.0,$1783023101\r\n"
              "19200,odd,3,noise,,,61.5,$FF00\r\n"
              ",,9,value,\"say \"\"hi\"\"\",,1.0,$09\r\n");
}

}  // namespace
}  // namespace kvb::test
