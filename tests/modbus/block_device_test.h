#pragma once
// A fixture for the block-read cases: the simulator playing the case's device at 115200 baud, the
// engine on a counting serial link to it, and the map's group of registers to read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "modbus/exchange.h"
#include "serial/serial_link.h"
#include "tests/modbus/block_cases.h"
#include "tests/modbus/counting_link.h"
#include "tests/modbus/fake_host.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {

class BlockDeviceTest : public testing::TestWithParam<BlockCase> {
protected:
    // Wide enough that a reply the simulator sends late on a loaded machine under the sanitizers
    // is still a reply: the cases compare live reads with each other.
    static constexpr std::chrono::milliseconds kReplyTimeout{100};
    // One time-out as a walk spends it: the wait and the quiet line after it.
    static constexpr std::chrono::milliseconds kTimeoutCost = kReplyTimeout + std::chrono::milliseconds(20);

    void SetUp() override {
        const BlockCase& c = GetParam();
        sim.emplace(WriteBlockMap(dir / "device.dat", c.refused), c.SimOptions("115200"));
        ASSERT_TRUE(serial.Open(sim->DevicePath(), "115200,e,8,1"));
        ASSERT_TRUE(serial.SetTimeouts({30, 0, static_cast<std::uint32_t>(kReplyTimeout.count()), 0, 30}));
        group = &BuildBlockMap(map);
    }
    void TearDown() override { serial.Close(); }

    // Before each read: stale values, an empty host and no requests counted.
    void StartFresh() {
        for (const auto& child : group->children) child->descriptor.Value = u"stare";
        host = {};
        link.ResetCount();
    }

    TempDir dir;
    std::optional<SimProcess> sim;
    SerialLink serial;
    CountingLink link{serial};
    RegisterMap map;
    RegisterNode* group = nullptr;
    FakeHost host;
    ModbusMaster master{map, host, &link};
};

}  // namespace kvb::test
