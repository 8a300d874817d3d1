// kvb10sim: a simulated transducer for trying the tool without hardware.
#include <iostream>
#include <optional>
#include <random>

#include "regmap/map_file.h"
#include "sim/modbus_responder.h"
#include "sim/network_servers.h"
#include "sim/options.h"
#include "sim/pseudo_terminal.h"
#include "sim/published_port.h"
#include "sim/register_store.h"
#include "sim/request_server.h"
#include "sim/stop_signals.h"

using namespace kvb::sim;

// Exit status is 2 for a bad command line, 0 after --help or a normal stop, and 1 when setting up
// or serving throws.
int main(int argc, char** argv) {
    SimOptions options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "kvb10sim: " << e.what() << "\nTry 'kvb10sim --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    try {
        InstallStopSignals();
        kvb::RegisterMap map;
        kvb::LoadRegisterMap(map, options.mapPath);
        // With no --seed, a fresh seed is drawn from std::random_device.
        RegisterStore store(map, options.seed ? *options.seed : std::random_device{}());
        for (const std::string& line : store.Skipped()) std::cerr << "kvb10sim: " << line << "\n";

        ModbusResponder responder(store, options.slaves, options.faults);
        NetworkServers network(options, responder);
        std::optional<PseudoTerminal> terminal;
        std::optional<PublishedPort> published;
        if (options.pseudoTerminal) {
            terminal.emplace();
            // A port is published only for a pseudo-terminal. Its device path goes out before the
            // network addresses, so it is the first line.
            if (options.publish) published.emplace(options.portName, terminal->DevicePath());
            std::cout << terminal->DevicePath() << "\n";
        }
        // The first line is the one a caller waits for: everything is ready once it is out.
        for (const std::string& address : network.Addresses()) std::cout << address << "\n";
        std::cout << std::flush;

        network.Start();
        // With a pseudo-terminal, this thread serves it. Without one, it sleeps in sigsuspend
        // until a stop is requested, while the network threads serve their clients.
        if (terminal) {
            RequestServer(terminal->MasterDescriptor(), responder, options.faults, options.wire).Run();
        } else {
            while (!StopRequested()) sigsuspend(&WaitMask());
        }
        // Locals go in reverse order of creation: the port is withdrawn and the network threads
        // are joined before the responder and store they use go.
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kvb10sim: " << e.what() << "\n";
        return 1;
    }
}
