/*
 * Runs kvb10cli's scan: builds a ScanRequest from the parsed options, opens the CSV file, then
 * hands the request, a link opener and a console observer to RunBusScan with a stop token.
 * ConsoleScan prints each hit as it comes, keeps one rewritten progress line on standard error,
 * and turns a Ctrl-C noted by the signal handler into a stop request at the next probe.
 * InterruptEndsScan holds that handler only for the scan's scope and restores the previous one
 * after. The hits are then written to CSV and the summary decides the exit status.
 */
#include "tools/kvb10cli/cli_scan.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <stop_token>

#include "connect/link_address.h"
#include "connect/scan_opener.h"
#include "net/network_link.h"
#include "regmap/map_file.h"
#include "scan/bus_scan.h"
#include "scan/scan_results.h"
#include "tools/kvb10cli/link_error_text.h"
#include "tools/kvb10cli/scan_options.h"

namespace kvb::cli {
namespace {

constexpr int kExitFound = 0;
constexpr int kExitNoneFound = 1;
constexpr int kExitError = 2;

// Written by the handler and read in Probing; volatile sig_atomic_t makes that one store from a
// signal handler well defined.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) { interrupted = 1; }

// While a scan runs, Ctrl-C (SIGINT) ends it after the probe under way, so that what was found is
// still told and saved; a second Ctrl-C ends the program at once.
class InterruptEndsScan {
public:
    InterruptEndsScan() {
        // Cleared first, so a Ctrl-C left from an earlier scan does not stop this one at once.
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = NoteInterrupt;
        // SA_RESETHAND restores the default action after the first delivery, which is how a second
        // Ctrl-C ends the program.
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptEndsScan() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptEndsScan(const InterruptEndsScan&) = delete;
    InterruptEndsScan& operator=(const InterruptEndsScan&) = delete;

private:
    struct sigaction previous_ {};
};

std::string Seconds(std::chrono::milliseconds span) {
    char text[32];
    // One decimal: 1234 ms gives "1.2 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(span.count()) / 1000.0);
    return text;
}

// Prints what is found as it is found; the progress line is rewritten in place.
class ConsoleScan final : public ScanObserver {
public:
    ConsoleScan(std::ostream& out, std::ostream& err, bool progress, std::stop_source stop)
        : out_(out), err_(err), progress_(progress), stop_(std::move(stop)) {}
    ~ConsoleScan() { ClearProgress(); }
    ConsoleScan(const ConsoleScan&) = delete;
    ConsoleScan& operator=(const ConsoleScan&) = delete;

    void Probing(const ScanProgress& p) override {
        // Checked before the progress test, so a Ctrl-C stops the scan even without progress
        // output; the probe already under way finishes first.
        if (interrupted != 0) stop_.request_stop();
        if (!progress_) return;
        // Settings not OnLine give no setting part; settingIndex 0 of 6 shows "(1/6)".
        const std::string setting = p.setting.OnLine() ? SettingText(p.setting) + " (" + std::to_string(p.settingIndex + 1) +
                                                             "/" + std::to_string(p.settingCount) + "), "
                                                       : std::string();
        Progress(setting + "address " + std::to_string(p.address) + ", " + Seconds(p.elapsed) + ", at most " +
                 Seconds(p.left) + " left");
    }

    void Found(const ScanHit& hit) override {
        // Cleared first, so a hit line never shares a line with a partly drawn progress line.
        ClearProgress();
        (hit.Device() ? out_ : err_) << HitLine(hit) << std::endl;
    }

    // A reason is told once while it repeats: a port that is not there fails at every setting.
    void SettingSkipped(const ScanSetting& setting, const LinkError& why) override {
        // Only back-to-back repeats are dropped: reasons A, B, A print three lines.
        if (why == lastSkip_) return;
        lastSkip_ = why;
        ClearProgress();
        err_ << "kvb10cli: " << (setting.OnLine() ? SettingText(setting) + ": " : std::string()) << LinkErrorText(why) << '\n';
    }

private:
    void Progress(const std::string& line) {
        // "\r" returns to the line start and spaces cover what a longer earlier line left: after
        // 40 characters, a 35-character line gets 5.
        err_ << '\r' << line << std::string(shown_ > line.size() ? shown_ - line.size() : 0, ' ') << std::flush;
        shown_ = line.size();
    }

    void ClearProgress() {
        if (shown_ == 0) return;
        err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
        shown_ = 0;
    }

    std::ostream& out_;
    std::ostream& err_;
    bool progress_;
    // A copy of RunScan's stop_source sharing its stop state, so request_stop here stops the token
    // RunBusScan was given.
    std::stop_source stop_;
    std::size_t shown_ = 0;
    LinkError lastSkip_;
};

}  // namespace

int RunScan(const CliOptions& options, std::ostream& out, std::ostream& err, bool progress) {
    const ScanChoice choice = ParseScanChoice(options);
    ScanRequest request;
    request.plan = choice.plan;
    request.addresses = choice.addresses;
    request.stopAtFirst = options.first;
    const bool network = IsNetworkLink(options.port);
    // Without --timeout, network and serial links get different defaults.
    request.replyTimeoutMs = options.timeoutMs.value_or(network ? kNetworkReplyTimeoutMs : kDefaultReplyTimeoutMs);
    if (!options.map.empty()) {
        RegisterMap map;
        LoadRegisterMap(map, options.map);
        request.probe = ProbeForMap(&map);
    }
    // Opened before the scan, so that a path that cannot be written costs no scan.
    std::ofstream csv;
    if (!options.csvPath.empty()) {
        // Binary mode keeps the CSV's line ends as written; trunc empties an existing file.
        csv.open(options.csvPath, std::ios::binary | std::ios::trunc);
        if (!csv) throw std::runtime_error("cannot write " + options.csvPath);
    }

    const ScanLinkOpener open = ScanOpenerFor(options.port, request.replyTimeoutMs);
    ScanSummary summary;
    {
        // Destroyed in reverse order at the brace: the console clears its progress line before the
        // handler is restored and the summary printed.
        const InterruptEndsScan interrupt;
        std::stop_source stop;
        ConsoleScan console(out, err, progress, stop);
        summary = RunBusScan(request, open, console, stop.get_token());
    }
    // Written after an interrupted scan too, so what was found is saved.
    if (csv.is_open()) {
        WriteScanCsv(csv, summary.hits);
        csv.flush();
        if (!csv) throw std::runtime_error("cannot write " + options.csvPath);
    }
    // A port that opened at no setting gives exit status 2, even after Ctrl-C.
    if (summary.settingsOpened == 0) {
        err << "kvb10cli: cannot open " << options.port << ": " << LinkErrorText(summary.lastOpenError) << '\n';
        return kExitError;
    }
    if (summary.end == ScanEnd::Stopped) err << "kvb10cli: scan interrupted\n";
    if (summary.end == ScanEnd::LinkLost)
        err << "kvb10cli: port " << options.port << " has gone: the device was disconnected or its simulator ended\n";
    const std::size_t devices = summary.DeviceCount();
    err << "kvb10cli: " << devices << (devices == 1 ? " device" : " devices") << " found in " << Seconds(summary.elapsed) << '\n';
    // A scan ended by a lost link with no device gives 1, as none found.
    return devices > 0 ? kExitFound : kExitNoneFound;
}

}  // namespace kvb::cli
