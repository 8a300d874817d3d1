/*
 * Starts kvb10sim as a child process for one benchmark and keeps it running until the object is
 * destroyed. The simulator serves either a given map file or a generated word group written into a
 * fresh temporary folder. The constructor takes the first line the child prints on stdout as the
 * device path. Stop is called by the destructor and by a failed start; it terminates and reaps the
 * child, then removes the folder.
 */
#include "bench/bench_simulator.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "regmap/map_file.h"
#include "regmap/number_text.h"

namespace kvb::bench {

// Register i is named W<i>, sits at address kFirstAddress + i and holds i; for example W3 is at
// 103 and holds 3.
void BuildWordGroup(RegisterMap& map) {
    RegisterNode& group = map.AppendTopLevel();
    group.descriptor.Name = u"POMIARY";
    group.states |= kStateHasChildren;
    for (int i = 0; i < kRegisters; ++i) {
        RegisterDescriptor& d = RegisterMap::AppendChild(group).descriptor;
        d.Name = u"W" + DecimalText(i);
        d.Address = DecimalText(kFirstAddress + i);
        d.DataType = u"WORD";
        d.Count = u"1";
        d.Access = u"RO";
        d.Value = DecimalText(i);
    }
}

std::vector<std::string> Simulator::SerialOptions(long baud) {
    // Zero or a negative baud adds no pacing options, so the simulator answers at the
    // pseudo-terminal's own pace.
    if (baud <= 0) return {"--no-publish"};
    return {"--no-publish", "--baud", std::to_string(baud), "--turnaround", std::to_string(kTurnaroundMs)};
}

Simulator::Simulator(long baud) : Simulator(SerialOptions(baud)) {}

Simulator::Simulator(const std::vector<std::string>& options, const std::filesystem::path& mapPath) {
    char dirTemplate[] = "/tmp/kvb-bench-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array and not
    // a literal pointer.
    if (mkdtemp(dirTemplate) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = dirTemplate;
    const std::string served = mapPath.empty() ? (dir_ / "bench.dat").string() : mapPath.string();
    if (mapPath.empty()) {
        RegisterMap map;
        BuildWordGroup(map);
        std::ofstream file(served, std::ios::binary);
        SaveRegisterMap(file, map);
    }
    const std::string program = std::string(KVB_BIN_DIR) + "/kvb10sim";
    std::vector<std::string> args{program};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(served);
    std::vector<char*> argv;
    // The argv pointers point into the strings of args, so args must not change until execv has
    // run.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    // In the child, stdout goes into the pipe; if execv fails, _exit(127) leaves without running
    // the parent's destructors or flushing its buffers.
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its write end so that fgets sees end of file if the child exits without
    // printing, instead of blocking.
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    // Only the first line is read, at most 255 characters; fclose also closes out[0].
    const bool reported = stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr;
    if (stream != nullptr) std::fclose(stream);
    devicePath_ = line;
    if (!devicePath_.empty() && devicePath_.back() == '\n') devicePath_.pop_back();
    // A throwing constructor skips the destructor, so Stop is called here to end the child and
    // remove the folder.
    if (!reported || devicePath_.empty()) {
        Stop();
        throw std::runtime_error("kvb10sim did not start");
    }
}

Simulator::~Simulator() { Stop(); }

void Simulator::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // Resetting pid_ makes a repeated Stop skip kill and waitpid.
        pid_ = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

int FreeLoopbackPort() {
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back; the port
    // is released on close, so another process may take it first.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (s >= 0) close(s);
    if (!bound) throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

}  // namespace kvb::bench
