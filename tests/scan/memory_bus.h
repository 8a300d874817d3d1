#pragma once
// A bus in memory for the scan engine's tests: devices that each hear one line setting only (as
// a real device at another rate or parity hears garbage), noise planted at chosen settings and
// addresses, an adapter that echoes, settings the adapter refuses, and a line that goes away.
// Links open on it at a setting; a probe is answered at once, with no line and no thread.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/link.h"
#include "scan/bus_scan.h"
#include "tests/modbus/frame_bytes.h"

namespace kvb::test {

struct BusDevice {
    std::uint8_t address = 1;
    ScanSetting setting;
    std::uint8_t exception = 0;  // not 0: every read is answered with this exception code
};

// What comes back, instead of any device's reply, to a probe of `address` at `setting`.
struct BusNoise {
    ScanSetting setting;
    std::uint8_t address = 1;
    Bytes bytes;
};

struct MemoryBus {
    std::vector<BusDevice> devices;
    std::vector<BusNoise> noise;
    std::vector<ScanSetting> refused;  // the link does not open at these
    bool echo = false;
    std::optional<std::size_t> lostAfter;  // the line goes away after this many probes

    // Counted over every link opened on the bus.
    std::vector<Bytes> probes;
    int failedExchanges = 0;
    std::vector<ScanSetting> opened;

    ScanLinkOpener Opener();

    // Every device answers a read with the words 0x0100 + i, i from 0.
    Bytes Answer(const ScanSetting& setting, const Bytes& request) const {
        for (const BusNoise& n : noise)
            if (n.setting == setting && n.address == request[0]) return n.bytes;
        for (const BusDevice& d : devices) {
            if (d.address != request[0] || !(d.setting == setting)) continue;
            if (d.exception != 0) return WithCrc({d.address, static_cast<std::uint8_t>(request[1] | 0x80), d.exception});
            const std::uint8_t count = request[5];
            Bytes reply = {d.address, request[1], static_cast<std::uint8_t>(2 * count)};
            for (std::uint8_t i = 0; i < count; ++i) reply.insert(reply.end(), {1, i});
            return WithCrc(reply);
        }
        return {};
    }
};

class BusLink final : public Link {
public:
    BusLink(MemoryBus& bus, const ScanSetting& setting) : bus_(bus), setting_(setting) {}

    bool Opened() const override { return true; }
    const LinkError& Error() const override { return error_; }
    std::size_t Send(std::span<const std::uint8_t> request) override {
        if (bus_.lostAfter && bus_.probes.size() >= *bus_.lostAfter) lost_ = true;
        if (lost_) return 0;
        request_.assign(request.begin(), request.end());
        bus_.probes.push_back(request_);
        return request.size();
    }
    std::span<const std::uint8_t> Receive(ReadWatch& watch) override {
        if (lost_) return {};
        Bytes got = bus_.echo ? request_ : Bytes{};
        const Bytes answer = bus_.Answer(setting_, request_);
        got.insert(got.end(), answer.begin(), answer.end());
        received_ = got;
        if (!received_.empty()) watch.Look(received_.data(), received_.size());
        return received_;
    }
    void AfterFailedExchange(std::size_t) override { ++bus_.failedExchanges; }
    LocalEcho Echo() const override { return echo_; }
    void SetEcho(LocalEcho echo) override { echo_ = echo; }
    bool SetReplyTimeout(std::uint16_t) override { return true; }
    void Close() override {}
    bool Lost() const override { return lost_; }
    bool CheckLost() override { return lost_; }

private:
    MemoryBus& bus_;
    ScanSetting setting_;
    Bytes request_;
    Bytes received_;
    LocalEcho echo_ = LocalEcho::Unknown;
    bool lost_ = false;
    LinkError error_;
};

inline ScanLinkOpener MemoryBus::Opener() {
    return [this](const ScanSetting& setting, LinkError& why) -> std::unique_ptr<Link> {
        if (std::find(refused.begin(), refused.end(), setting) != refused.end()) {
            why = {LinkErrorKind::BadLineSettings, "9600,e,8,1", "rate refused"};
            return nullptr;
        }
        opened.push_back(setting);
        return std::make_unique<BusLink>(*this, setting);
    };
}

}  // namespace kvb::test
