#pragma once
// A link made for tests: each request sent takes the script's next step, whose pieces arrive
// one by one when the reply is read; all in memory, at once, with no thread and no line.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "link/link.h"
#include "tests/modbus/scripted_device.h"

namespace kvb::test {

class ScriptedLink final : public Link {
public:
    // As the serial link: a reply holds at most this many bytes, and a pause of at least the
    // interval time-out ends the read (what follows it is late).
    static constexpr std::size_t kBufferSize = 128;
    static constexpr std::chrono::milliseconds kInterval{30};

    void Load(std::vector<DeviceStep> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        answered_.clear();
    }
    // The requests the loaded script answered.
    const std::vector<Bytes>& Answered() const { return answered_; }
    // Requests sent after the script had run out, over the whole test.
    std::size_t Unanswered() const { return unanswered_; }
    // How often the engine asked for a late reply to be kept from the next request.
    int FailedExchanges() const { return failedExchanges_; }
    // The device goes away: nothing is received from now on.
    void Vanish() { lost_ = true; }

    bool Opened() const override { return opened_; }
    const LinkError& Error() const override { return error_; }

    std::size_t Send(std::span<const std::uint8_t> request) override {
        pending_ = nullptr;
        if (!opened_ || lost_) return 0;
        if (next_ < steps_.size()) {
            answered_.emplace_back(request.begin(), request.end());
            pending_ = &steps_[next_++];
        } else {
            ++unanswered_;
        }
        return request.size();
    }

    std::span<const std::uint8_t> Receive(ReadWatch& watch) override {
        std::size_t received = 0;
        const DeviceStep* step = std::exchange(pending_, nullptr);
        if (step == nullptr || lost_) return {};
        for (std::size_t i = 0; i < step->pieces.size(); ++i) {
            if (i > 0 && step->gap >= kInterval) break;
            const Bytes& piece = step->pieces[i];
            const std::size_t count = std::min(piece.size(), kBufferSize - received);
            std::memcpy(reply_ + received, piece.data(), count);
            received += count;
            if (watch.Look(reply_, received) == ReadWatch::Step::Whole || received == kBufferSize) break;
        }
        return std::span<const std::uint8_t>(reply_, received);
    }

    void AfterFailedExchange(std::size_t) override { ++failedExchanges_; }
    std::size_t ReceiveCapacity() const override { return kBufferSize; }
    LocalEcho Echo() const override { return echo_; }
    void SetEcho(LocalEcho echo) override { echo_ = echo; }
    bool SetReplyTimeout(std::uint16_t) override { return opened_; }
    void Close() override { opened_ = false; }
    bool Lost() const override { return lost_; }
    bool CheckLost() override { return lost_; }

private:
    std::vector<DeviceStep> steps_;
    std::size_t next_ = 0;
    const DeviceStep* pending_ = nullptr;
    std::vector<Bytes> answered_;
    std::size_t unanswered_ = 0;
    int failedExchanges_ = 0;
    bool opened_ = true;
    bool lost_ = false;
    LocalEcho echo_ = LocalEcho::Unknown;
    LinkError error_;
    std::uint8_t reply_[kBufferSize] = {};
};

// Loads a script into the link for the scope of a test step, as a device plays it on a line.
class ScriptedReplies {
public:
    ScriptedReplies(ScriptedLink& link, std::vector<DeviceStep> steps) : link_(link) { link_.Load(std::move(steps)); }
    const std::vector<Bytes>& Requests() const { return link_.Answered(); }

private:
    ScriptedLink& link_;
};

}  // namespace kvb::test
