#pragma once
// The engine with a fake window: on a link made for tests (ExchangeTest), or on the serial link
// over a real pseudo-terminal where the line itself matters (PtyExchangeTest: time-outs, late
// replies, a vanished device, reopening); the test plays the device.
#include <gtest/gtest.h>

#include <vector>

#include "modbus/exchange.h"
#include "serial/serial_link.h"
#include "tests/modbus/fake_host.h"
#include "tests/modbus/frame_bytes.h"
#include "tests/modbus/scripted_device.h"
#include "tests/modbus/scripted_link.h"
#include "tests/support/test_map.h"
#include "tests/support/pty_pair.h"

namespace kvb::test {

template <typename LinkType>
class EngineTest : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(host.openUpdates, 0) << "a batch update of the tree was left open"; }

    WorkState& State() { return master.State(); }

    // The engine's actions with the controls as `options` hold them; each outcome is kept.
    ExchangeOutcome Read(RegisterNode* node) { return Kept(master.ReadNode(node, options)); }
    ExchangeOutcome Write() { return Kept(master.WriteCurrentNode(options)); }
    ExchangeOutcome Reset() { return Kept(master.ResetCommunications(options)); }
    ExchangeOutcome Kept(ExchangeOutcome outcome) {
        outcomes.push_back(outcome);
        return outcome;
    }

    RegisterMap map;
    FakeHost host;
    LinkType link;
    ModbusMaster master{map, host, &link};
    ExchangeOptions options;
    std::vector<ExchangeOutcome> outcomes;
};

class ExchangeTest : public EngineTest<ScriptedLink> {
protected:
    // No request beyond those a script answered.
    void ExpectNothingSent() { EXPECT_EQ(link.Unanswered(), 0U); }
};

class PtyExchangeTest : public EngineTest<SerialLink> {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.Open(pty.SlavePath(), "19200,e,8,1"));
        ASSERT_TRUE(link.SetTimeouts({30, 0, 40, 0, 30}));
    }
    void TearDown() override {
        link.Close();
        EngineTest::TearDown();
    }

    // Nothing reached the line within a while.
    void ExpectNothingSent() { EXPECT_TRUE(pty.Read(1, std::chrono::milliseconds(100)).empty()); }

    PtyPair pty;
};

}  // namespace kvb::test
