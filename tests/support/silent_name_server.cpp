#include "tests/support/silent_name_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

namespace kvb::test {

SilentNameServer::SilentNameServer() {
    for (int host = 1; host < 64 && descriptor_ < 0; ++host) {
        descriptor_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // If no socket can be made at all, the search stops here and Listening() stays false.
        if (descriptor_ < 0) return;
        address_ = "127.53.0." + std::to_string(host);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
        // An address already held, or no right to bind port 53, closes this socket and moves on to
        // the next host.
        if (bind(descriptor_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
            close(descriptor_);
            descriptor_ = -1;
        }
    }
}

SilentNameServer::~SilentNameServer() {
    if (descriptor_ >= 0) close(descriptor_);
}

void SilentNameServer::WriteResolvConf(const std::filesystem::path& conf) const {
    std::ofstream(conf) << "nameserver " << address_ << "\noptions timeout:30 attempts:1\n";
}

bool ResolveThrough(const std::filesystem::path& conf) {
    // Private first, so the bind mount stays inside the new namespace.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace kvb::test
