/*
 * Runs a bus scan as one object per call. The constructor builds the probe frame and precomputes
 * the remaining time per setting. Run opens a link for each setting and hands it to ScanAt, which
 * reports progress, sends one probe per address and records hits. Every step checks summary_.end
 * and the stop token, so the first non-Done end stops both loops. Probe sends a request,
 * classifies the reply, and either drops silence or builds a hit with the reply time and, for a
 * value, the decoded text.
 */
#include "scan/bus_scan.h"

#include <algorithm>
#include <optional>

#include "modbus/link_exchange.h"
#include "modbus/reply_decoder.h"
#include "modbus/reply_match.h"
#include "regmap/text_codec.h"
#include "scan/probe_time.h"

namespace kvb {

std::size_t ScanSummary::DeviceCount() const {
    // Noise hits are recorded too, but only Value and Exception answers count as devices.
    return static_cast<std::size_t>(std::count_if(hits.begin(), hits.end(), [](const ScanHit& hit) { return hit.Device(); }));
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kCrcLength = 2;

std::chrono::milliseconds Milliseconds(Clock::duration span) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(span);
}

class BusScan {
public:
    BusScan(const ScanRequest& request, const ScanLinkOpener& open, ScanObserver& observer, std::stop_token stop)
        : request_(request), open_(open), observer_(observer), stop_(std::move(stop)) {
        // What is left after each setting, counted from the last one back.
        BuildProbeRequest(frame_, request_.probe, 1);
        // The frame is built with address 1 before SettingTime runs, because the probe's lengths
        // decide the wire time. For example, with two settings, leftAfter_[2] is zero, [1] is
        // setting 1's time, and [0] adds setting 0's time.
        leftAfter_.assign(request_.plan.size() + 1, Clock::duration::zero());
        for (std::size_t i = request_.plan.size(); i-- > 0;)
            leftAfter_[i] = leftAfter_[i + 1] + SettingTime(i);
    }

    ScanSummary Run() {
        // ScanAt sets a non-Done end to stop the outer loop too.
        for (std::size_t i = 0; i < request_.plan.size() && summary_.end == ScanEnd::Done; ++i) {
            if (stop_.stop_requested()) {
                summary_.end = ScanEnd::Stopped;
                break;
            }
            LinkError why;
            const std::unique_ptr<Link> link = open_(request_.plan[i], why);
            // A failed open skips the setting without changing the end, and only the latest
            // failure is kept.
            if (link == nullptr) {
                summary_.lastOpenError = why;
                observer_.SettingSkipped(request_.plan[i], why);
                continue;
            }
            ++summary_.settingsOpened;
            ScanAt(i, *link);
        }
        summary_.elapsed = Milliseconds(Clock::now() - start_);
        // The summary is moved out, so Run is meant to be called once.
        return std::move(summary_);
    }

private:
    Clock::duration SettingTime(std::size_t index) const {
        const auto probe = ProbeTime(request_.plan[index], frame_, request_.replyTimeoutMs);
        // This is the time of one probe multiplied by the number of addresses probed at that
        // setting.
        return std::chrono::duration_cast<Clock::duration>(probe * request_.addresses.size());
    }

    // Every address at one setting, until the scan ends (summary_.end).
    void ScanAt(std::size_t index, Link& link) {
        const ScanSetting& setting = request_.plan[index];
        const auto perProbe = std::chrono::duration_cast<Clock::duration>(ProbeTime(setting, frame_, request_.replyTimeoutMs));
        for (std::size_t a = 0; a < request_.addresses.size(); ++a) {
            if (stop_.stop_requested()) {
                summary_.end = ScanEnd::Stopped;
                return;
            }
            const std::uint8_t address = request_.addresses[a];
            // This counts the probe about to go plus those after it. With 3 addresses, before
            // address index 1 it is leftAfter_[index+1] plus 2 probes.
            const auto left = leftAfter_[index + 1] + perProbe * (request_.addresses.size() - a);
            // The probes done are counted as if every earlier setting had been fully probed,
            // skipped settings included.
            observer_.Probing({index, request_.plan.size(), setting, address, index * request_.addresses.size() + a,
                               request_.plan.size() * request_.addresses.size(), Milliseconds(Clock::now() - start_),
                               Milliseconds(left)});
            const std::optional<ScanHit> hit = Probe(link, setting, address);
            // A lost link ends the scan and drops whatever this probe returned.
            if (link.Lost()) {
                summary_.end = ScanEnd::LinkLost;
                return;
            }
            if (!hit) continue;
            summary_.hits.push_back(*hit);
            observer_.Found(*hit);
            // Noise never triggers stopAtFirst; only a device does.
            if (hit->Device() && request_.stopAtFirst) {
                summary_.end = ScanEnd::FirstFound;
                return;
            }
        }
    }

    std::optional<ScanHit> Probe(Link& link, const ScanSetting& setting, std::uint8_t address) {
        // The frame is rebuilt with this address each time; its length stays the one ProbeTime
        // measured.
        BuildProbeRequest(frame_, request_.probe, address);
        const auto sent = Clock::now();
        const LinkReceipt receipt = SendAndReceive(link, frame_);
        const auto took = Clock::now() - sent;
        ++summary_.probesSent;
        const std::span<const std::uint8_t> reply = receipt.Reply();
        const ProbeVerdict verdict = JudgeProbe(frame_, reply);
        // Only after noise can a late frame still be on its way; after silence the line has
        // been quiet for the whole reply time-out, and waiting again would double every probe.
        if (verdict.answer == ProbeAnswer::Noise) link.AfterFailedExchange(ExpectedReplyLength(frame_));
        if (verdict.answer == ProbeAnswer::Silence) return std::nullopt;

        ScanHit hit;
        hit.setting = setting;
        hit.address = address;
        hit.answer = verdict.answer;
        hit.exceptionCode = verdict.exceptionCode;
        hit.received = HexText(reply.data(), static_cast<std::uint16_t>(reply.size()));
        hit.replyTime = std::chrono::duration_cast<std::chrono::microseconds>(took);
        if (verdict.answer == ProbeAnswer::Value)
            hit.value = Utf16ToUtf8(DecodeReadReply(frame_.TypeCode, verdict.frame.first(verdict.frame.size() - kCrcLength)));
        return hit;
    }

    const ScanRequest& request_;
    const ScanLinkOpener& open_;
    ScanObserver& observer_;
    std::stop_token stop_;
    RequestFrame frame_;
    // leftAfter_[i]: the longest the settings from i on take.
    std::vector<Clock::duration> leftAfter_;
    const Clock::time_point start_ = Clock::now();
    ScanSummary summary_;
};

}  // namespace

ScanSummary RunBusScan(const ScanRequest& request, const ScanLinkOpener& open, ScanObserver& observer,
                       std::stop_token stop) {
    return BusScan(request, open, observer, std::move(stop)).Run();
}

}  // namespace kvb
