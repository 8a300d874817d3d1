#pragma once
// A device played by a script on the far end of a pseudo-terminal: for each request the program
// sends, the next step's reply goes back (in pieces when asked), or nothing when the step is silent.
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/pty_pair.h"

namespace kvb::test {

struct DeviceStep {
    std::vector<Bytes> pieces;  // none: the device stays silent
    std::chrono::milliseconds gap{0};

    static DeviceStep Reply(Bytes bytes) { return DeviceStep{{std::move(bytes)}, {}}; }
    static DeviceStep Silent() { return DeviceStep{}; }
};

class ScriptedDevice {
public:
    ScriptedDevice(PtyPair& pty, std::vector<DeviceStep> steps)
        : pty_(pty), steps_(std::move(steps)), thread_([this] { Serve(); }) {}
    ~ScriptedDevice() { Join(); }
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    // The requests that came, once the script has run out (or the program stopped sending).
    const std::vector<Bytes>& Requests() {
        Join();
        return requests_;
    }

private:
    static constexpr std::chrono::milliseconds kWait{2000};

    void Join() {
        if (thread_.joinable()) thread_.join();
    }

    // One request: its length follows from its function code.
    Bytes ReadRequest() {
        Bytes request = pty_.Read(2, kWait);
        if (request.size() < 2) return {};
        std::size_t rest = 6;
        if (request[1] == 16) {
            const Bytes head = pty_.Read(5, kWait);
            request.insert(request.end(), head.begin(), head.end());
            rest = head.size() == 5 ? head[4] + 2U : 0;
        }
        const Bytes tail = pty_.Read(rest, kWait);
        request.insert(request.end(), tail.begin(), tail.end());
        return request;
    }

    void Serve() {
        for (const DeviceStep& step : steps_) {
            Bytes request = ReadRequest();
            if (request.empty()) return;
            requests_.push_back(std::move(request));
            pty_.WritePieces(step.pieces, step.gap);
        }
    }

    PtyPair& pty_;
    std::vector<DeviceStep> steps_;
    std::vector<Bytes> requests_;
    std::thread thread_;
};

}  // namespace kvb::test
