#pragma once
// Line conditions for the exchange: rates and character frames, slow devices, echoing adapters,
// late replies. The simulator plays the line (its wire options); each row says what the master
// (the engine, or kvb10cli) prints and its exit status. Shared by the engine's and kvb10cli's tests.
#include <string>
#include <vector>

namespace kvb::test {

struct LineCase {
    std::string label;
    std::vector<std::string> sim;      // the simulator's options
    std::string baud;
    std::string frame;                 // ",e,8,1", ",n,8,1" or ",n,8,2"
    int timeoutMs;                     // the reply time-out (kvb10cli --timeout)
    std::vector<std::string> command;  // as kvb10cli takes it: read NAME..., write NAME VALUE, reset
    std::string out;                   // the lines printed
    int exit;                          // 0: every reply valid, 1: some exchange failed
};

// Names the case in test listings.
inline void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

// What one try of a row gave; `detail` tells what went on when it is not what the row says.
struct LineRun {
    std::string out;
    int exit = -1;
    std::string detail;
};

// The simulator paces bytes with the system's timers, which on a loaded or virtual machine now and
// then wake 30 to 70 ms late: a gap inside a frame that a real line never makes, and that ends
// the master's read. So a row gets up to three tries, each with a fresh simulator; a fault of the
// master fails every one of them.
template <typename Try>
LineRun TryRow(const LineCase& c, Try attempt) {
    constexpr int kTries = 3;
    LineRun run;
    for (int i = 0; i < kTries; ++i) {
        run = attempt();
        if (run.out == c.out && run.exit == c.exit) break;
    }
    return run;
}

inline std::string LineCaseName(const LineCase& c) { return c.label; }

namespace line_cases {

inline std::vector<std::string> Wire(const std::string& baud, const std::string& frame, std::vector<std::string> more = {}) {
    std::vector<std::string> options = {"--baud", baud, "--parity", frame[1] == 'e' ? "even" : "none"};
    if (frame == ",n,8,2") options.insert(options.end(), {"--stop-bits", "2"});
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

inline std::string Name(std::string text) {
    for (char& c : text)
        if (c == ',') c = '_';
    return text;
}

// Every rate from 1200 to 115200 baud: a register and a TEXT of 16 registers, whose 37-byte reply
// needs 42 ms on the wire at 9600 baud and 339 ms at 1200.
inline void AddRates(std::vector<LineCase>& cases) {
    for (const char* baud : {"1200", "2400", "4800", "9600", "19200", "115200"}) {
        for (const char* frame : {",e,8,1", ",n,8,1"}) {
            cases.push_back({std::string("rate_") + baud + Name(frame), Wire(baud, frame, {"--turnaround", "2"}), baud, frame,
                             40, {"read", "W1", "DLUGI"}, "W1\t10\nDLUGI\tPrzetwornik pomiarowy KV10 nr 42\n", 0});
        }
    }
    for (const char* baud : {"1200", "9600"}) {
        cases.push_back({std::string("rate_") + baud + "_n_8_2", Wire(baud, ",n,8,2", {"--turnaround", "2"}), baud, ",n,8,2",
                         40, {"read", "W1", "DLUGI"}, "W1\t10\nDLUGI\tPrzetwornik pomiarowy KV10 nr 42\n", 0});
    }
}

// A device that thinks 1, 25 or 60 ms at 9600 baud; 60 ms needs a longer reply time-out.
inline void AddTurnarounds(std::vector<LineCase>& cases) {
    const std::string e = ",e,8,1";
    cases.push_back({"turnaround_1", Wire("9600", e, {"--turnaround", "1"}), "9600", e, 40, {"read", "W1", "NAZWA"},
                     "W1\t10\nNAZWA\tŻółw\n", 0});
    cases.push_back({"turnaround_25", Wire("9600", e, {"--turnaround", "25"}), "9600", e, 40, {"read", "W1", "NAZWA", "W2"},
                     "W1\t10\nNAZWA\tŻółw\nW2\t20\n", 0});
    cases.push_back({"turnaround_60", Wire("9600", e, {"--turnaround", "60"}), "9600", e, 40, {"read", "W1"}, "", 1});
    cases.push_back({"turnaround_60_timeout_100", Wire("9600", e, {"--turnaround", "60"}), "9600", e, 100,
                     {"read", "W1", "NAZWA"}, "W1\t10\nNAZWA\tŻółw\n", 0});
    cases.push_back({"turnaround_60_timeout_100_write", Wire("9600", e, {"--turnaround", "60"}), "9600", e, 100,
                     {"write", "OFS", "-5"}, "OFS:\t-5\n", 0});
}

// Reads of every type, writes accepted and refused, Reset: without and with an echoing adapter.
inline void AddEcho(std::vector<LineCase>& cases) {
    const std::string e = ",e,8,1";
    for (const bool echo : {false, true}) {
        const std::string on = echo ? "echo_" : "no_echo_";
        const auto sim = [&](std::vector<std::string> more) {
            more.insert(more.end(), {"--turnaround", "2"});
            if (echo) more.push_back("--echo");
            return Wire("9600", e, more);
        };
        cases.push_back({on + "read_every_type", sim({}), "9600", e, 40,
                         {"read", "W1", "NAZWA", "GAIN", "OFS", "MODE", "PRC", "ADR3", "DLUGI"},
                         "W1\t10\nNAZWA\tŻółw\nGAIN\t1,50\nOFS\t-2\nMODE\t$02\nPRC\t3,2500000000\nADR3\t5\n"
                         "DLUGI\tPrzetwornik pomiarowy KV10 nr 42\n",
                         0});
        cases.push_back({on + "single_write", sim({}), "9600", e, 40, {"write", "OFS", "-5"}, "OFS:\t-5\n", 0});
        cases.push_back({on + "single_write_refused", sim({"--exception", "212"}), "9600", e, 40, {"write", "OFS", "-5"},
                         "OFS:\t-5\n", 1});
        cases.push_back({on + "multiple_write", sim({}), "9600", e, 40, {"write", "GAIN", "2,25"}, "GAIN:\t2,25\n", 0});
        cases.push_back({on + "multiple_write_refused", sim({"--exception", "211"}), "9600", e, 40, {"write", "GAIN", "2,25"},
                         "GAIN:\t2,25\n", 1});
        cases.push_back({on + "reset", sim({}), "9600", e, 40, {"reset"}, "\t\n", 0});
    }
    // A slow device behind an echoing adapter: its refusal comes 60 ms after the echo.
    cases.push_back({"echo_turnaround_60_single_write_refused", Wire("9600", e, {"--turnaround", "60", "--echo", "--exception", "212"}),
                     "9600", e, 100, {"write", "OFS", "-5"}, "OFS:\t-5\n", 1});
    cases.push_back({"echo_1200_read", Wire("1200", e, {"--turnaround", "2", "--echo"}), "1200", e, 40, {"read", "W1", "ADR3"},
                     "W1\t10\nADR3\t5\n", 0});
}

// W1 answers 55 ms late: the group read next must show its own values, not their predecessors'.
inline void AddLateReplies(std::vector<LineCase>& cases) {
    for (const char* baud : {"9600", "19200"}) {
        cases.push_back({std::string("late_reply_then_group_") + baud, Wire(baud, ",e,8,1", {"--late", "101:55"}), baud,
                         ",e,8,1", 40, {"read", "W1", "TRZY"}, "TRZY:\nT0\t100\nT1\t200\nT2\t300\n\n", 1});
    }
}

}  // namespace line_cases

inline const std::vector<LineCase>& LineCases() {
    static const std::vector<LineCase> cases = [] {
        std::vector<LineCase> all;
        line_cases::AddRates(all);
        line_cases::AddTurnarounds(all);
        line_cases::AddEcho(all);
        line_cases::AddLateReplies(all);
        return all;
    }();
    return cases;
}

}  // namespace kvb::test
