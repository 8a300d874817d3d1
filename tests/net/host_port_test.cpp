// The host and port of a network link as the user types them.
#include "net/host_port.h"

#include <gtest/gtest.h>

namespace kvb {
namespace {

// Each case gives the text, the default port, and the expected host and port, or a null host when
// the text must be refused. A default port of 0 means there is none, so "gateway.local" alone is
// refused. A bracketed IPv6 host loses its brackets, while a bare "::1" is taken whole with the
// default port. A port must be digits only, within 1..65535.
TEST(HostPort, Parsed) {
    const struct {
        const char* text;
        std::uint16_t defaultPort;
        const char* host;  // nullptr: refused
        std::uint16_t port;
    } cases[] = {
        {"127.0.0.1:1502", 502, "127.0.0.1", 1502},
        {"127.0.0.1", 502, "127.0.0.1", 502},
        {"gateway.local:4001", 0, "gateway.local", 4001},
        {"gateway.local", 0, nullptr, 0},
        {"[::1]:1502", 502, "::1", 1502},
        {"[::1]", 502, "::1", 502},
        {"::1", 502, "::1", 502},
        {"host:65535", 502, "host", 65535},
        {"host:65536", 502, nullptr, 0},
        {"host:0", 502, nullptr, 0},
        {"host:", 502, nullptr, 0},
        {"host:12a", 502, nullptr, 0},
        {"host:-1", 502, nullptr, 0},
        {":502", 502, nullptr, 0},
        {"", 502, nullptr, 0},
        {"[::1", 502, nullptr, 0},
        {"[::1]x", 502, nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseHostPort(c.text, c.defaultPort);
        if (c.host == nullptr) {
            // For a refused case only the empty result is checked.
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        // ASSERT stops before the result is dereferenced when parsing unexpectedly failed.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace kvb
