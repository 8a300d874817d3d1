#include "tools/kvb10cli/cli_session.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "connect/link_address.h"
#include "connect/open_link.h"
#include "modbus/exchange.h"
#include "modbus/log_format.h"
#include "modbus/log_lines.h"
#include "modbus/recording_tick.h"
#include "record/csv_recording_file.h"
#include "record/tick_readings.h"
#include "record/tick_time.h"
#include "regmap/errors.h"
#include "regmap/map_file.h"
#include "regmap/text_codec.h"
#include "serial/line_timing.h"
#include "serial/port_names.h"
#include "tools/kvb10cli/cli_options.h"
#include "tools/kvb10cli/cli_scan.h"
#include "tools/kvb10cli/console_host.h"
#include "tools/kvb10cli/link_error_text.h"
#include "tools/kvb10cli/stop_signal_wait.h"

namespace kvb::cli {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitExchangeFailed = 1;
constexpr int kExitError = 2;

// Ends the action with exit status 2 and its message.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The port went away during the command; exit status 1, as for a device that does not answer.
class PortGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a node read by name would send nothing: an option or an empty group. None for a register
// or a group with registers.
std::optional<std::string> NothingToRead(const RegisterNode& node) {
    if (NodeAccess(&node) != kAccessGroup || RegisterMap::FirstChild(node) != nullptr) return std::nullopt;
    const std::string name = '"' + Utf16ToUtf8(node.descriptor.Name) + '"';
    for (const RegisterNode* up = node.parent; up != nullptr; up = up->parent)
        if (NodeAccess(up) != kAccessGroup)
            return name + " is an option of register \"" + Utf16ToUtf8(up->descriptor.Name) + "\", not a register";
    return "group " + name + " holds no registers";
}

// The link the command works on; closed when its owner lets go of it.
std::unique_ptr<Link> OpenPort(const std::string& port, const CliOptions& options) {
    const std::string mode = ModeText(options.baud, options.parity);
    LinkOpening opening = OpenLink(port, mode, options.timeoutMs);
    if (opening.link != nullptr) return std::move(opening.link);
    const std::string why = LinkErrorText(opening.error);
    if (IsNetworkLink(port)) throw CliError("cannot connect to " + port + ": " + why);
    throw CliError("cannot open port " + port + " (" + PortPathForName(port) + ", " + mode + "): " + why);
}

const char* OutcomeText(ExchangeOutcome outcome) {
    switch (outcome) {
        case ExchangeOutcome::NothingSent:
            return "nothing sent";
        case ExchangeOutcome::NotConnected:
            return "no connection";
        case ExchangeOutcome::NoReply:
            return "no reply";
        case ExchangeOutcome::CrcError:
            return "CRC error";
        case ExchangeOutcome::WrongReply:
            return "reply does not answer the request";
        case ExchangeOutcome::ExceptionReply:
            return "exception reply";
        case ExchangeOutcome::Ok:
            break;
    }
    return "ok";
}

class Session {
public:
    Session(const CliOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), err_(err), host_(out) {
        exchange_.slaveText = Utf8ToUtf16Lenient(options.slave);
        exchange_.debug = options.debug;
        exchange_.blockReads = !options.oneByOne;
    }

    int Run() {
        if (!options_.map.empty()) LoadRegisterMap(map_, options_.map);
        // Every name is checked before the first request goes out.
        std::vector<RegisterNode*> nodes;
        const std::size_t names = options_.command == "write" ? 1 : options_.arguments.size();
        for (std::size_t i = 0; i < names; ++i) nodes.push_back(Find(options_.arguments[i]));
        const std::vector<RegisterNode*> recorded = options_.command == "record" ? Recorded(nodes) : nodes;

        link_ = OpenPort(options_.port, options_);
        master_.UseLink(link_.get());
        if (options_.command == "read") {
            for (RegisterNode* node : nodes) {
                NoteFailure(master_.ReadNode(node, exchange_));
                EndIfPortGone();
            }
        } else if (options_.command == "write") {
            Write(*nodes.front(), Utf8ToUtf16Lenient(options_.arguments[1]));
        } else if (options_.command == "reset") {
            NoteFailure(master_.ResetCommunications(exchange_), "Reset");
        } else {
            Record(recorded);
        }
        return failed_ ? kExitExchangeFailed : kExitOk;
    }

private:
    RegisterNode* Find(const std::string& name) {
        RegisterNode* node = FindNodeByName(map_, Utf8ToUtf16Lenient(name));
        if (node == nullptr) throw CliError("no register named \"" + name + "\" in " + options_.map);
        if (const auto nothing = NothingToRead(*node)) throw CliError(*nothing);
        return node;
    }

    // As "Zapisz" does: the register becomes current, takes the value, and is written.
    void Write(RegisterNode& node, const std::u16string& value) {
        if (!NodeHasAccess(&node, kAccessRW)) throw CliError("rejestr tylko do odczytu");
        master_.State().MakeCurrent(node);
        node.descriptor.Value = value;
        NoteFailure(master_.WriteCurrentNode(exchange_));
    }

    // The registers the names stand for: each register named, and each group's readable ones.
    std::vector<RegisterNode*> Recorded(const std::vector<RegisterNode*>& nodes) const {
        std::vector<RegisterNode*> registers;
        for (RegisterNode* node : nodes) {
            const std::vector<RegisterNode*> some = RecordedRegisters(map_, *node);
            if (some.empty())
                throw CliError("group \"" + Utf16ToUtf8(node->descriptor.Name) + "\" holds no register to record");
            registers.insert(registers.end(), some.begin(), some.end());
        }
        return registers;
    }

    // As the record button does: header lines, a tick at once, then one per period until the
    // count is reached or a stop signal comes. A tick's row goes to the CSV file before the next
    // tick begins.
    void Record(const std::vector<RegisterNode*>& registers) {
        exchange_.recording = true;
        std::optional<CsvRecordingFile> csv;
        if (!options_.csvPath.empty()) csv.emplace(options_.csvPath, RecordedColumns(registers));
        std::vector<const RegisterDescriptor*> descriptors;
        for (const RegisterNode* node : registers) descriptors.push_back(&node->descriptor);
        const std::string mapName = std::filesystem::path(options_.map).filename().string();
        for (const std::u16string& line :
             RecordingHeaderLines(LocalTimeNow(), Utf8ToUtf16Lenient(mapName), exchange_.slaveText, descriptors))
            host_.AppendLogLine(line);
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::milliseconds(options_.periodMs);
        StopSignalWait stop;
        const RecordingClock clock;
        auto nextTick = Clock::now();
        for (int i = 0; !options_.count || i < *options_.count; ++i) {
            // Ticks missed during a slow read are not made up, as with the window's timer.
            if (i > 0) nextTick = std::max(nextTick + period, Clock::now());
            if (!stop.WaitUntil(nextTick)) break;
            // A row's time is when its tick began, so rows stand a period apart however long
            // each tick's replies took.
            const TickTime time = clock.Now();
            const RecordingTick tick = master_.ReadRecordingTick(registers, exchange_);
            NoteTickFailures(registers, tick);
            if (csv && TickMakesRow(tick, link_->Lost())) WriteRow(*csv, time, TickReadings(registers, tick));
            if (link_->Lost()) break;
        }
        StopRecording();
        if (csv) csv->Close();
        EndIfPortGone();
    }

    // A row that cannot be written ends the recording as the stop button would, then the command.
    void WriteRow(CsvRecordingFile& csv, const TickTime& time, const std::vector<Reading>& readings) {
        try {
            csv.WriteRow(time, readings);
        } catch (const CsvFileError&) {
            StopRecording();
            throw;
        }
    }

    // Registers left unasked once the port went away are not named: its going is told instead.
    void NoteTickFailures(const std::vector<RegisterNode*>& registers, const RecordingTick& tick) {
        for (std::size_t i = 0; i < registers.size(); ++i) {
            const ExchangeOutcome outcome = tick.values[i].outcome;
            if (outcome != ExchangeOutcome::NotConnected || !link_->Lost())
                NoteFailure(outcome, Utf16ToUtf8(registers[i]->descriptor.Name));
        }
    }

    // As the record button going up: the recording ends with an empty line.
    void StopRecording() {
        exchange_.recording = false;
        host_.AppendLogLine(u"");
    }

    // An adapter pulled or a simulator ended: nothing more can be exchanged, so the command ends
    // here rather than report every remaining request as unanswered.
    void EndIfPortGone() {
        if (!link_->Lost()) return;
        throw PortGone("port " + options_.port + " has gone: the device was disconnected or its simulator ended");
    }

    // A failed action is told on standard error, named by its register (a group read: the
    // register its walk stopped at) or by `action`.
    void NoteFailure(ExchangeOutcome outcome, const std::string& action = {}) {
        if (outcome == ExchangeOutcome::Ok || outcome == ExchangeOutcome::NothingSent) return;
        failed_ = true;
        err_ << (action.empty() ? Utf16ToUtf8(master_.State().Log.RegName) : action) << ": " << OutcomeText(outcome)
             << '\n';
    }

    const CliOptions& options_;
    std::ostream& err_;
    RegisterMap map_;
    std::unique_ptr<Link> link_;
    ConsoleHost host_;
    ModbusMaster master_{map_, host_, nullptr};
    ExchangeOptions exchange_;
    bool failed_ = false;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    try {
        const CliOptions options = ParseCommandLine(args);
        if (options.help) {
            out << kUsage;
            return kExitOk;
        }
        if (options.command == "ports") {
            for (const std::string& name : ListPortNames()) out << name << '\n';
            return kExitOk;
        }
        if (options.command == "scan") return RunScan(options, out, err, errIsTerminal);
        Session session(options, out, err);
        return session.Run();
    } catch (const UsageError& error) {
        err << "kvb10cli: " << error.what() << '\n' << kUsage;
    } catch (const PortGone& error) {
        err << "kvb10cli: " << error.what() << '\n';
        return kExitExchangeFailed;
    } catch (const std::exception& error) {
        // A map that does not load, an unknown name, a port that does not open, a conversion error.
        err << "kvb10cli: " << error.what() << '\n';
    }
    return kExitError;
}

}  // namespace kvb::cli
