#pragma once
// The engine on a real pseudo-terminal, with a fake window; the test plays the device.
#include <gtest/gtest.h>

#include <vector>

#include "modbus/exchange.h"
#include "serial/serial_link.h"
#include "tests/modbus/fake_host.h"
#include "tests/modbus/frame_bytes.h"
#include "tests/modbus/scripted_device.h"
#include "tests/modbus/test_map.h"
#include "tests/support/pty_pair.h"

namespace kvb::test {

class ExchangeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.Open(pty.SlavePath(), "19200,e,8,1"));
        ASSERT_TRUE(link.SetTimeouts({30, 0, 40, 0, 30}));
        master.SetOutcomeObserver([this](ExchangeOutcome outcome) { outcomes.push_back(outcome); });
    }
    void TearDown() override {
        link.Close();
        EXPECT_EQ(host.openUpdates, 0) << "a batch update of the tree was left open";
    }

    // Nothing reached the line within a while.
    void ExpectNothingSent() { EXPECT_TRUE(pty.Read(1, std::chrono::milliseconds(100)).empty()); }

    WorkState& State() { return master.State(); }

    PtyPair pty;
    RegisterMap map;
    FakeHost host;
    SerialLink link;
    ModbusMaster master{map, host, &link};
    std::vector<ExchangeOutcome> outcomes;
};

}  // namespace kvb::test
