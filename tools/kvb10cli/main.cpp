// kvb10cli: reads, writes, resets and records a transducer from the command line, with the same
// exchange as the window; prints the lines the window's log pane would get.
#include <unistd.h>

#include <iostream>

#include "tools/kvb10cli/cli_session.h"

int main(int argc, char** argv) {
    return kvb::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                              isatty(STDERR_FILENO) == 1);
}
